/*
 * Runs picture menu commands through one CpubMenuProcess that holds a canvas and a composition
 * only while a command lasts. Each command method puts a Bound on the stack, which makes the
 * adapters and hands them over, then returns what the matching method of m_p gives. The
 * composition last used is remembered for windowBackground(), which is not passed one. init()
 * comes first, as it supplies the canvas.
 */
#include "pictures/WindowMenuProcessor.h"

#include <QPointer>

#include "composer/CImageTextBox.h"
#include "composer/cImageResizer.h"
#include "drawing/ucCanvasModel.h"
#include "pictures/CpubMenuProcess.h"

namespace coffrel::pictures {

namespace {

class WindowMenuProcessor : public PictureMenuProcessor {
public:
    WindowMenuProcessor()
    {
        // The lambdas test the callbacks when called, so these may be set after construction. They
        // capture this, so the object must stay where it was made.
        m_p.showMsg = [this](const QString& t) {
            if (showMsg)
                showMsg(t);
        };
        m_p.wandUpdate = [this](int what) {
            if (wandUpdate)
                wandUpdate(what);
        };
        m_p.showFileID = [this](const QString& f) { return showFileID ? showFileID(f) : false; };
        m_p.IDseleced = [this](qint32 id) {
            if (IDseleced)
                IDseleced(id);
        };
    }

    void init(ucCanvasModel* canvas, cImageResizer*& picture) override
    {
        m_canvasModel = canvas;
        m_picture = picture;
    }
    bool windowBackground(qint32& selectMode, const QString& key, qint32 record) override
    {
        Bound b(*this, m_picture);
        return m_p.windowBackground(selectMode, key, record);
    }
    bool textBox(cImageResizer* picture, const QString& key, qint32 record) override
    {
        Bound b(*this, picture);
        // Without a composition, or when its current text box is missing or of another class, box
        // is null.
        auto* box = picture ? dynamic_cast<CImageTextBox*>(picture->currImageTextBox()) : nullptr;
        const std::unique_ptr<MenuTextBox> target = textBoxTarget(box);
        return m_p.textBox(target.get(), key, record);
    }
    bool frame(cImageResizer*& picture, qint32& selectMode, const QString& key, qint32 record) override
    {
        Bound b(*this, picture);
        return m_p.frame(b.picture.get(), selectMode, key, record);
    }
    bool decoration(cImageResizer*& picture, qint32& selectMode, const QString& key, qint32 record, double x,
                    double y) override
    {
        Bound b(*this, picture);
        return m_p.decoration(b.picture.get(), selectMode, key, record, x, y);
    }
    bool picture(cImageResizer*& picture, qint32& selectMode, const QString& key) override
    {
        Bound b(*this, picture);
        return m_p.picture(b.picture.get(), selectMode, key);
    }

private:
    // The processor bound to the window's canvas and a composition for one command.
    struct Bound {
        Bound(WindowMenuProcessor& w, cImageResizer* pic)
            : owner(w), canvas(canvasTarget(w.m_canvasModel.data())), picture(pictureTarget(pic))
        {
            // A command without a composition leaves the remembered one in place.
            if (pic)
                w.m_picture = pic;
            w.m_p.init(canvas.get(), picture.get());
        }
        // Runs before the canvas and picture members are destroyed, so m_p keeps no pointer to a
        // freed adapter.
        ~Bound() { owner.m_p.init(nullptr, nullptr); }
        WindowMenuProcessor& owner;
        std::unique_ptr<MenuCanvas> canvas;
        std::unique_ptr<MenuPicture> picture;
    };

    CpubMenuProcess m_p;
    // Both pointers turn null when their object is deleted elsewhere, so the next Bound starts
    // from null and not from a stale address.
    QPointer<ucCanvasModel> m_canvasModel;
    QPointer<cImageResizer> m_picture;
};

}  // namespace

std::unique_ptr<PictureMenuProcessor> makeWindowMenuProcessor()
{
    return std::make_unique<WindowMenuProcessor>();
}

}  // namespace coffrel::pictures
