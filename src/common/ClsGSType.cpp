/*
 * Sorts files into numbered kinds by their extension. The constructors fill one hash from the kind
 * lists, and the kind tests look extensions up there, with 0 for an unknown one. The path tests
 * also require an existing regular file, while the extension tests never touch the disk. Callers
 * share one classifier through fileKinds().
 */
#include "common/ClsGSType.h"

#include <QFileInfo>
#include <cmath>

ClsGSType::ClsGSType()
{
    build(coffrel::fileKindLists());
}

ClsGSType::ClsGSType(const std::array<QString, coffrel::fileKindCount + 1>& lists)
{
    build(lists);
}

void ClsGSType::build(const std::array<QString, coffrel::fileKindCount + 1>& lists)
{
    m_map.clear();
    for (int k = 1; k <= coffrel::fileKindCount; ++k) {
        const QStringList pieces = lists[k].split(QLatin1Char(';'));
        for (const QString& p : pieces) {
            const QString e = p.toLower().trimmed();
            // Skips empty pieces and keeps the first kind: "TXT; txt;" in list 1 gives one entry,
            // and "txt" in list 3 would not change it.
            if (e.isEmpty() || m_map.contains(e))
                continue;
            m_map.insert(e, qint16(k));
        }
    }
}

qint32 ClsGSType::gsType(const QString& gs) const
{
    return m_map.value(gs.toLower(), 0);
}

QString ClsGSType::extensionOf(const QString& path)
{
    const qsizetype d = path.lastIndexOf(QLatin1Char('.'));
    if (d < 0)
        return {};
    return path.mid(d + 1).toLower();
}

// Stands in for the archive-attribute test: a regular file that exists and can be read.
bool ClsGSType::passesFileTest(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo fi(path);
    return fi.exists() && fi.isFile();
}

bool ClsGSType::isPictureFile(const QString& FName) const
{
    if (!passesFileTest(FName))
        return false;
    const QString e = extensionOf(FName);
    // "jpng" counts as a picture even when no kind list names it.
    return e == QLatin1String("jpng") || gsType(e) == 2;
}

bool ClsGSType::isTextFile(const QString& FName) const
{
    return passesFileTest(FName) && gsType(extensionOf(FName)) == 1;
}

bool ClsGSType::gsIsLiked(const QString& gs, const QString& gsTypeText) const
{
    bool ok = false;
    const double v = gsTypeText.trimmed().toDouble(&ok);
    // "2" matches an extension of kind 2, and "1.6" rounds to 2 as well. Text that parses as
    // infinity or NaN is compared as an extension instead. An unknown extension has kind 0 and
    // matches no number, not even "0".
    if (ok && std::isfinite(v)) {
        const qint32 k = m_map.value(gs.toLower(), 0);
        return k != 0 && double(k) == std::nearbyint(v);
    }
    return gs.trimmed().toLower() == gsTypeText.trimmed().toLower();
}

bool ClsGSType::isBookGS(const QString& gs, qint16 kind) const
{
    const qint32 k = gsType(gs);
    return k != 0 && k == kind;
}

namespace coffrel {
namespace {
ClsGSType* g_gsType = nullptr;
}
ClsGSType* gsType()
{
    return g_gsType;
}
void setGsType(ClsGSType* t)
{
    g_gsType = t;
}
const ClsGSType& fileKinds()
{
    if (g_gsType)
        return *g_gsType;
    // Built once, so later changes to the kind lists do not reach it; a classifier set afterwards
    // takes precedence.
    static const ClsGSType fallback;
    return fallback;
}
}  // namespace coffrel
