/*
 * Defines the process-wide values with the contents they hold until other code assigns them.
 */
#include "app/AppValues.h"

QString uiFontName = QStringLiteral("微软雅黑");
QString manualFileName = QStringLiteral("Coffrel使用手册.doc");
QString productSiteUrl = QString::fromLatin1(coffrel::defaultProductSiteUrl);
qint16 annotationMode = 2;
qint32 wSleep = 6;
float wScaleRate = 1;
bool textBackPictureFromLibrary = false;
