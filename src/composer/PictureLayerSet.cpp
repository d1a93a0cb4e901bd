/*
 * Builds each layer, connects its signals to the engine and only then hands over ownership, so a
 * layer is already wired when the engine first holds it.
 */
#include "composer/PictureLayerSet.h"

#include "composer/CImageTextBox.h"
#include "composer/cDecoratorPic.h"
#include "composer/cImageResizer.h"

namespace coffrel {
void installDecorationLayer(cImageResizer& engine)
{
    auto deco = std::make_unique<cDecoratorPic>();
    // The raw pointer serves the connects below; ownership stays with deco until the move at the
    // end.
    cDecoratorPic* d = deco.get();
    QObject::connect(d, &cDecoratorPic::showMsg, &engine, &cImageResizer::showMsg);
    // With the engine as context object, Qt drops the connection when the engine is destroyed, so
    // the captured reference is not used after that.
    QObject::connect(d, &cDecoratorPic::needRefresh, &engine, [&engine] {
        engine.drawBookmark();
        engine.refresh(false);
    });
    QObject::connect(d, &cDecoratorPic::cpPositionChanging, &engine, [&engine] { engine.decorationMoving(); });
    engine.setDecorations(std::move(deco));
}

void installTextBoxes(cImageResizer& engine)
{
    for (int n = 1; n <= cImageResizer::textBoxCount; ++n) {
        auto box = std::make_unique<CImageTextBox>(n);
        QObject::connect(box.get(), &CImageTextBox::showMsg, &engine, &cImageResizer::showMsg);
        engine.setTextBox(n, std::move(box));
    }
}

void installPictureLayers(cImageResizer& engine)
{
    installDecorationLayer(engine);
    installTextBoxes(engine);
}
}  // namespace coffrel
