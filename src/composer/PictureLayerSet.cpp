#include "composer/PictureLayerSet.h"

#include "composer/CImageTextBox.h"
#include "composer/cDecoratorPic.h"
#include "composer/cImageResizer.h"

namespace coffrel {
void installPictureLayers(cImageResizer& engine)
{
    auto deco = std::make_unique<cDecoratorPic>();
    cDecoratorPic* d = deco.get();
    QObject::connect(d, &cDecoratorPic::showMsg, &engine, &cImageResizer::showMsg);
    QObject::connect(d, &cDecoratorPic::needRefresh, &engine, [&engine] {
        engine.drawBookmark();
        engine.refresh(false);
    });
    QObject::connect(d, &cDecoratorPic::cpPositionChanging, &engine, [&engine] { engine.decorationMoving(); });
    engine.setDecorations(std::move(deco));
    for (int n = 1; n <= cImageResizer::textBoxCount; ++n) {
        auto box = std::make_unique<CImageTextBox>(n);
        QObject::connect(box.get(), &CImageTextBox::showMsg, &engine, &cImageResizer::showMsg);
        engine.setTextBox(n, std::move(box));
    }
}
}  // namespace coffrel
