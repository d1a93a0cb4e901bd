/*
 * Binds concrete picture classes to factory interfaces. installPictureWindows hands over one
 * factory object per interface, and both factories defined here return a new object, owned by the
 * caller, from each make(). The slide show is an adapter: calls go straight through to the
 * cKenBurnsList it holds, while the list's messages travel the other way, through a signal into
 * the onShowMsg callback.
 */
#include "pictures/PictureWindows.h"

#include "pictures/WindowMenuProcessor.h"
#include "pictures/cGif.h"
#include "pictures/cKenBurnsList.h"
#include "common/Provided.h"
#include "workspace/WorkspaceHooks.h"

namespace coffrel::pictures {

namespace {
// The picture pane's slide show on the Ken Burns list.
class KenBurnsSlideShow : public workspace::SlideShow {
public:
    KenBurnsSlideShow()
    {
        // The list is both sender and context, so the connection ends when the list is destroyed
        // with the adapter. onShowMsg is tested at each message and may therefore be set later or
        // left empty.
        QObject::connect(&m_list, &cKenBurnsList::showmsg, &m_list, [this](const QString& text) {
            if (onShowMsg)
                onShowMsg(text);
        });
    }
    // The mode is narrowed to 16 bits, so a value outside the qint16 range would not arrive
    // unchanged.
    void setShowMode(int mode) override { m_list.setShowMode(qint16(mode)); }
    void showModeLoop() override { m_list.showModeLoop(); }
    double animSec() const override { return m_list.animSec(); }
    void setAnimSec(double s) override { m_list.setAnimSec(s); }
    void manimSec_add() override { m_list.manimSec_add(); }
    void manimSec_dec() override { m_list.manimSec_dec(); }
    void setBAlpha(double a) override { m_list.setBAlpha(a); }
    void setBStartColor(qint32 c) override { m_list.setBStartColor(c); }
    void setBEndColor(qint32 c) override { m_list.setBEndColor(c); }
    bool ranit() const override { return m_list.ranit(); }
    void setRanit(bool r) override { m_list.setRanit(r); }
    void setCbook(ucCanvasModel* canvas, ctreebook* book, const QList<qint32>& ids) override
    {
        m_list.setCbook(canvas, book, ids);
    }
    bool InitMainSurface(int width, int height, bool toWindow, const SurfacePtr& back) override
    {
        return m_list.InitMainSurface(width, height, toWindow, back);
    }
    bool TimerTrigger(double dt) override { return m_list.TimerTrigger(dt); }
    void RenderCurrentState() override { m_list.RenderCurrentState(); }
    void refresh(bool stretch) override { m_list.refresh(stretch); }
    void SwitchToNextImage() override { m_list.SwitchToNextImage(); }

private:
    cKenBurnsList m_list;
};

class KenBurnsSlideShows : public workspace::SlideShows {
public:
    std::unique_ptr<workspace::SlideShow> make() override { return std::make_unique<KenBurnsSlideShow>(); }
};

// The viewer hosts' GIF player.
class GifPlayersOfPictures : public GifPlayers {
public:
    std::unique_ptr<GifPlayer> make() override { return std::make_unique<cGif>(); }
};
}  // namespace

void installPictureWindows()
{
    // The explicit template argument makes the interface, not the concrete class, the type each
    // factory is registered under.
    provide<workspace::SlideShows>(std::make_unique<KenBurnsSlideShows>());
    provide<PictureMenuProcessors>(std::make_unique<WindowMenuProcessors>());
    provide<GifPlayers>(std::make_unique<GifPlayersOfPictures>());
}

}  // namespace coffrel::pictures
