/*
 * Copies the four filter fields between a ViewSettings record and a PictureFilterValues, one
 * function each way.
 */
#include "ui/PictureFilter.h"

#include "ui/ViewSettings.h"

namespace coffrel {

PictureFilterValues filterValuesOf(const ViewSettings& record)
{
    // The braces fill the struct by position, so this order must follow its declaration.
    return {record.filterThreshold, record.filterStartColor, record.filterEndColor, record.filterDirection};
}

void setFilterValues(ViewSettings& record, const PictureFilterValues& values)
{
    record.filterThreshold = values.threshold;
    record.filterStartColor = values.startColor;
    record.filterEndColor = values.endColor;
    record.filterDirection = values.direction;
}

}  // namespace coffrel
