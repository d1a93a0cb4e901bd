#pragma once
// The colour filter a picture is drawn through, as the filter-colour dialog edits it: the four filter fields of
// a view-settings record (the picture windows' own is the "图片本身" record, pictureFilter) as one value.
#include <QtGlobal>

struct ViewSettings;

namespace coffrel {

struct PictureFilterValues {
    qint32 threshold = 0;
    qint32 startColor = 0;
    qint32 endColor = 0;
    qint32 direction = 0;
};

// The record's filter threshold, start and end colour and direction.
PictureFilterValues filterValuesOf(const ViewSettings& record);
// Writes the four values into the record's filter fields; its other fields stay.
void setFilterValues(ViewSettings& record, const PictureFilterValues& values);

}  // namespace coffrel
