#pragma once
// File kinds by extension: a lower-case extension maps to one of the nine kinds. The map is built once
// from the kind lists (common/FileKindLists.h) when the classifier is created; the first kind that lists
// an extension wins.
#include <QHash>
#include <QString>
#include <array>

#include "common/FileKindLists.h"

class ClsGSType {
public:
    // Builds the map from the current global kind lists.
    ClsGSType();
    // Builds the map from the given lists (entry 0 unused).
    explicit ClsGSType(const std::array<QString, coffrel::fileKindCount + 1>& lists);

    // The path exists as a file and its extension is "jpng" or of kind 2.
    bool isPictureFile(const QString& FName) const;
    // The path exists as a file and its extension is of kind 1.
    bool isTextFile(const QString& FName) const;
    // With a numeric gsType: the kind of gs equals it; otherwise gs and gsType are the same extension.
    bool gsIsLiked(const QString& gs, const QString& gsType) const;
    bool isBookGS(const QString& gs, qint16 gsType) const;
    bool isRMLiked(const QString& gs) const { return gsType(gs) == 6; }
    bool isWMPLiked(const QString& gs) const { return gsType(gs) == 4; }
    bool isHtmLiked(const QString& gs) const { return gsType(gs) == 8; }
    bool isTxtLiked(const QString& gs) const { return gsType(gs) == 1; }
    bool isJpgLiked(const QString& gs) const { return gsType(gs) == 2; }
    bool isDocLiked(const QString& gs) const { return gsType(gs) == 3; }
    bool isLinked(const QString& gs) const { return gsType(gs) == 9; }
    // Kind of an extension (lower-cased, not trimmed); 0 when unknown.
    qint32 gsType(const QString& gs) const;

private:
    void build(const std::array<QString, coffrel::fileKindCount + 1>& lists);
    static QString extensionOf(const QString& path);
    static bool passesFileTest(const QString& path);
    QHash<QString, qint16> m_map;
};

namespace coffrel {
// The global classifier, created at start-up after the settings are loaded; null before.
ClsGSType* gsType();
void setGsType(ClsGSType* t);
// The global classifier; while none is set (tests, tools), one built from the kind lists at its first use.
const ClsGSType& fileKinds();
}  // namespace coffrel
