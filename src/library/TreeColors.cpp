#include "library/TreeColors.h"

#include "common/cInifile.h"

namespace coffrel {

TreeColorSet& treeColors()
{
    static TreeColorSet colours;
    return colours;
}

qint32& treeBackColor()
{
    static qint32 colour = kKeepBackColour;
    return colour;
}

namespace {
void readColour(cInifile* ini, const QString& key, qint32& into)
{
    bool ok = false;
    const qint64 v = ini->read(QStringLiteral("系统设置"), key).trimmed().toLongLong(&ok);
    if (ok && v >= -2147483648LL && v <= 4294967295LL)
        into = qint32(quint32(v & 0xFFFFFFFFLL));
}
}  // namespace

void loadTreeColors(cInifile* ini)
{
    if (!ini)
        return;
    TreeColorSet& c = treeColors();
    readColour(ini, QStringLiteral("clzlxCOLOR"), c.top);
    readColour(ini, QStringLiteral("cllxCOLOR"), c.category);
    readColour(ini, QStringLiteral("clnrCOLOR"), c.entry);
    readColour(ini, QStringLiteral("readedCOLOR"), c.readed);
    readColour(ini, QStringLiteral("selectedCOLOR"), c.selected);
    readColour(ini, QStringLiteral("私密库框背景颜色"), treeBackColor());
}

}  // namespace coffrel
