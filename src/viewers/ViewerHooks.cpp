#include "viewers/ViewerHooks.h"

#include <QColor>
#include <QFileInfo>
#include <QStandardPaths>

#include "common/Dialogs.h"

#include "common/clsFilePath.h"
#include "ui/ModPublic.h"

namespace coffrel {

namespace {
ViewerHooks withDefaults(ViewerHooks h)
{
    if (!h.openFile)
        h.openFile = [](const QString& path) { return startFileApp(path) > 0; };
    if (!h.openAddress)
        h.openAddress = [](const QString& address) { return clsFilePathShell().openAddress(address); };
    if (!h.officeProgram)
        h.officeProgram = [] {
            QString p = QStandardPaths::findExecutable(QStringLiteral("soffice"));
            if (p.isEmpty())
                p = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
            return p;
        };
    if (!h.pickModelPicture)
        h.pickModelPicture = [](const QString& title, const QString& folder) {
            const QFileInfo f(folder);
            const QString start = f.isFile() ? f.absolutePath() : folder;
            return Dialogs::openFileName(title, start, QStringLiteral("*.jpg;*.jpeg;*.png;*.bmp;*.gif"));
        };
    if (!h.editPictureFilter)
        h.editPictureFilter = [](const QString& title, PictureFilterValues& v,
                                 const std::function<void(const PictureFilterValues&)>& changed) {
            const auto a = Dialogs::inputBox(QStringLiteral("请输入过滤阈值（0--255）"), title, QString::number(v.threshold));
            if (!a || a->isEmpty())
                return false;
            bool ok = false;
            const int t = a->trimmed().toInt(&ok);
            if (!ok || t < 0 || t > 255)
                return false;
            v.threshold = t;
            auto bgr = [](const QColor& c) { return qint32(c.red() | (c.green() << 8) | (c.blue() << 16)); };
            auto colourOf = [](qint32 c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); };
            const QVariant s = Dialogs::colour(QStringLiteral("过滤起始颜色"), colourOf(v.startColor));
            if (s.isValid())
                v.startColor = bgr(s.value<QColor>());
            const QVariant e = Dialogs::colour(QStringLiteral("过滤终止颜色"), colourOf(v.endColor));
            if (e.isValid())
                v.endColor = bgr(e.value<QColor>());
            if (changed)
                changed(v);
            return true;
        };
    if (h.officeTimeLimitMs <= 0)
        h.officeTimeLimitMs = 120000;
    return h;
}

ViewerHooks& hooks()
{
    static ViewerHooks h = withDefaults({});
    return h;
}
}  // namespace

const ViewerHooks& viewerHooks()
{
    return hooks();
}

void setViewerHooks(ViewerHooks h)
{
    hooks() = withDefaults(std::move(h));
}

}  // namespace coffrel
