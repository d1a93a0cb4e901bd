#pragma once
// The content viewer host: the viewer area a window embeds to show content of any kind. It makes one container
// on the host window and inside it one viewer per kind (text pane, picture canvas, PDF, media players, web,
// office documents); exactly one is shown at a time, filling one rectangle of the host. Content goes to the
// viewer for its file kind (CMediaShow_show.cpp); keys and the picture engine's messages come back as events
// (CMediaShow_events.cpp).
//
// The viewers are made by a ViewerFactory (viewers/widgets/QtViewers.h for the real ones): the text pane and
// the canvas with the host, each optional viewer (PDF, media, web, office) the first time content of its kind is
// shown, so a start that shows none loads none of their engines (start-up to first paint 333 -> 180 ms, peak
// 120 -> 72 MB in bench_app_startup). Pictures are drawn by a PictureStage on the canvas. Nothing here ever
// runs a program or a script from content: what no viewer takes is handed to the desktop's default program only
// when the library's open rules allow it and the user agrees. Temporary copies are private to the user and
// removed when the viewer moves on.
//
// Typical use: construct, optionally menuShow/docEditable, initCls with the host window and its layout file,
// getControl for the controls the host drives itself, setCtlOff(nullptr), SetRect, then
// showfile/showData/showText as content is picked.
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>

#include "common/Fail.h"
#include "drawing/cCairo.h"
#include "viewers/GifPlayer.h"
#include "viewers/PictureStage.h"
#include "viewers/ViewerControls.h"
#include "viewers/ViewerRouting.h"

class ClsGSType;
class clsFilePath;
class ucCanvasModel;

class CMediaShow : public QObject, public coffrel::FailReporter {
    Q_OBJECT
public:
    // Without a stage the host draws pictures with the plain canvas stage; without a GIF player it takes one
    // from the provided GifPlayers (none: a GIF shows its first frame).
    explicit CMediaShow(coffrel::ViewerFactory* factory, std::unique_ptr<coffrel::PictureStage> stage = nullptr,
                        std::unique_ptr<coffrel::GifPlayer> gif = nullptr, QObject* parent = nullptr);
    ~CMediaShow() override;
    CMediaShow(const CMediaShow&) = delete;
    CMediaShow& operator=(const CMediaShow&) = delete;

    // ---- set-up (before initCls)
    QString mparamFile;                 // the picture layout file (may be empty)
    bool picture1NoKeyProcess = false;  // keys pressed on the canvas are ignored
    void initMediaUse(bool noRM, bool noWMP, bool noPDF, bool noDOC, bool noFlash, bool NoWeb);
    void mImgsizerParamFile(const QString& s) { mparamFile = s; }
    QString configFile() const { return mparamFile; }
    void setConfigFile(const QString& s) { mparamFile = s; }
    void ctlNameID(qint16 nid) { m_instanceNo = nid; }
    qint16 instanceNo() const { return m_instanceNo; }
    void menuShow(bool f) { m_menuShow = f; }
    void docEditable(bool x) { m_docEditable = x; }
    void oldxx(qint32 x) { m_oldxx = x; }
    void forms(QObject* fm) { m_host = fm; }
    // Builds the viewer area on the host window. Called once.
    void initCls(QObject* fm, const QString& picparamFile);
    // Loads the picture layout file; false (and defaults) when there is none.
    bool initmImgSizer(const QString& paramFile);

    // ---- the controls
    // A control by name or kind ("pdf", "txt", "pic", "picture3", ...; any letter case); nullptr for others. The
    // optional viewers (PDF, media, web, streaming, office) are made the first time content of their kind is
    // shown: until then getControl answers nullptr for them, and openControl makes the one named now (nullptr
    // when its engine is not there).
    coffrel::ViewerControl* getControl(const QString& cname2) const;
    coffrel::ViewerControl* openControl(const QString& cname2);
    template <typename T>
    T* control(const QString& cname2) const
    {
        return dynamic_cast<T*>(getControl(cname2));
    }
    // Replaces the text pane by the host's own.
    void rtextbox(coffrel::TextViewer* x);
    coffrel::ViewerControl* currentControl() const { return m_current; }
    // The picture engine, the canvas and the GIF player.
    coffrel::PictureStage* mimgSizer() const { return m_stage.get(); }
    ucCanvasModel* canvasModel() const;
    coffrel::GifPlayer* gifPlayer() const { return m_gif.get(); }
    // The host window's handle, carried by every event.
    qintptr hWnd() const { return qintptr(m_host.data()); }
    QObject* host() const { return m_host; }
    // The window of an outside program embedded in the viewer area: never one on this system.
    qintptr docHwnd() const { return 0; }
    bool docShow() const { return m_docShow; }
    bool docIsAvailable() const { return true; }
    // The viewers made, in their fixed order (empty entries for those missing or not made yet).
    std::array<coffrel::ViewerControl*, 8> viewerList() const;
    QRect viewerRect() const { return m_rect; }

    // ---- showing and switching
    void setPullMode(qint32 m);
    void picStrechMode(bool x);
    void visiable(bool ff);
    bool ctlVisable(const QString& cname) const;
    void stopVoice();
    void setCtlOffAll();
    void setCtlOff(coffrel::ViewerControl* showobj);
    void SetRect(qint32 x, qint32 y, qint32 w, qint32 h);
    void resizeAll();
    void resizeWMP1();
    void resizeEXE() {}
    void clearBackPic();
    void setBackPic44() {}
    bool showOK(const QString& gs) const;
    bool showText(const QString& txt);
    bool showData(const QByteArray& b, qint64 n, const QString& gss, const QString& bt = QString());
    bool showfile(const QString& ftmp, const QString& gs, const QString& wpath = QString());
    // The name the user knows the file by, for the questions about it (a copy's own name means nothing to
    // them); empty: the file's own name.
    void setShownName(const QString& name) { m_shownName = name; }
    bool showpic(const QByteArray& b, const QString& gs);
    bool execLink(const QString& Target, const QString& wpath);
    void zoomPicture(double zoom);
    void refrshPicture1(cCairoContext* cc = nullptr);
    // A copy of what the canvas shows.
    SurfacePtr myPictureSrf() const;

    // The temporary copy shown now (empty when none) and those handed to the desktop, kept until teardown.
    QString currentTempCopy() const { return m_tempCopy; }
    QStringList handedOffCopies() const { return m_handedOff; }

signals:
    // hWnd: the host window's handle; pid 0 errors and ordinary messages, 2 the picture size and GIF messages.
    void showMsg(qintptr hWnd, const QString& sMsg, qint32 pid);
    // A key went down on the container (Windows virtual key code, shift bits).
    void keyDown(qintptr hWnd, qint32 KeyCode, qint32 Shift);

protected:
    void reportFailure(const QString& text) override;

private:
    // CMediaShow.cpp
    QString controlName(const char* prefix) const;
    void reportMissing(const QString& text);
    void raiseShowMsg(const QString& text, qint32 pid = 0);
    void noteOptionalViewers();
    // The viewer of the kind, made now if it is offered and not made yet; nullptr when it cannot be.
    coffrel::ViewerControl* ensureViewer(coffrel::ViewerKind k);
    coffrel::ViewerControl* madeControl(coffrel::ViewerKind k) const;
    void verifyCtrl();
    void parkOffice();
    void stopPlayers();
    void teardown();
    clsFilePath& files();
    coffrel::ViewersPresent present() const;
    // CMediaShow_show.cpp
    bool showFileRoute(const QString& ftmp, const QString& gs, coffrel::FileRoute route);
    bool showDataLink(const QByteArray& b, qint64 n, const QString& gs);
    bool handToDesktop(const QString& path, const QString& gs, bool isTempCopy);
    bool openAddressAsked(const QString& address);
    bool showPicFile(const QString& path);
    void showInTextPane(const QString& text);
    // Removes the temporary copy shown before unless it is `keep`.
    void moveOn(const QString& keep = QString());
    QString writeTempCopy(const QByteArray& bytes, qint64 n, const QString& gs);
    // CMediaShow_events.cpp
    void connectEvents();
    void canvasKeyPressed(int keyCode, int shift);
    QPolygonF picturePlace() const;

    coffrel::ViewerFactory* m_factory;
    std::unique_ptr<coffrel::PictureStage> m_stage;
    std::unique_ptr<coffrel::GifPlayer> m_gif;
    QPointer<QObject> m_host;
    qint16 m_instanceNo = 0;
    bool m_noRM = false, m_noWMP = false, m_noPDF = false, m_noDOC = false, m_noFlash = false, m_noWeb = false;
    bool m_initDone = false;
    bool m_menuShow = true, m_docShow = false, m_docEditable = true;
    qint32 m_oldxx = 0;
    QRect m_rect;

    std::unique_ptr<coffrel::ContainerViewer> m_container;
    std::unique_ptr<coffrel::TextViewer> m_ownRt1;
    coffrel::TextViewer* m_rt1 = nullptr;
    std::unique_ptr<coffrel::CanvasViewer> m_canvas;
    std::unique_ptr<coffrel::PdfViewer> m_pdf;
    std::unique_ptr<coffrel::MediaViewer> m_wmp, m_rm;
    std::unique_ptr<coffrel::WebViewer> m_web;
    std::unique_ptr<coffrel::OfficeViewer> m_doc;
    // The optional viewers the factory offers (less those excluded, or that could not be made when first shown).
    coffrel::ViewersPresent m_offered;
    coffrel::ViewerControl* m_current = nullptr;

    QString m_tempCopy;
    // The title of the content the temporary copy holds: the copy's own name means nothing to the user.
    QString m_tempCopyTitle;
    QString m_shownName;
    QStringList m_handedOff;
};
