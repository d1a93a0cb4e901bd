#pragma once
// Where a slider draws one of its parts (handle, groove), as its style lays them out: the place a test clicks.
#include <QRect>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

namespace coffrel::test {
inline QRect sliderPart(QSlider* s, QStyle::SubControl part)
{
    QStyleOptionSlider o;
    o.initFrom(s);
    o.subControls = QStyle::SC_All;
    o.orientation = s->orientation();
    o.minimum = s->minimum();
    o.maximum = s->maximum();
    o.sliderPosition = s->sliderPosition();
    o.sliderValue = s->value();
    o.singleStep = s->singleStep();
    o.pageStep = s->pageStep();
    o.upsideDown = s->invertedAppearance();
    return s->style()->subControlRect(QStyle::CC_Slider, &o, part, s);
}
}  // namespace coffrel::test
