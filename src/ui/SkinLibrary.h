#pragma once
// The skin pictures: the skin library "wallpaper.dat" (a library whose entries are pictures, named by entry
// id; 0 asks for a random one) and the program's built-in pictures (named by resource number).
#include <QByteArray>
#include <QImage>
#include <QString>
#include <memory>

// What the shared UI needs of the open skin library; the library object satisfies it.
class SkinPictureStore {
public:
    virtual ~SkinPictureStore() = default;
    // Number of pictures (content rows).
    virtual qint32 pictureCount() = 0;
    // Id of a random content row of the given format (any when empty); 0 when none.
    virtual qint32 randomPictureId(const QString& format) = 0;
    // The decoded picture bytes of the id; empty when there is none.
    virtual QByteArray pictureBytes(qint32 id) = 0;
    // The lower-case format of the id; empty when there is none.
    virtual QString pictureFormat(qint32 id) = 0;
    // Id of the picture at 0-based `index` in id order, 0 outside; its title (empty when none). Stores that
    // cannot list their pictures answer 0 and empty.
    virtual qint32 pictureIdAt(qint32 index) { return 0; }
    virtual QString pictureTitle(qint32 id) { return {}; }
};

extern qint32 skinPictureCount;
extern qint32 viewerHostCounter;

// Opens appFolder + "wallpaper.dat" through the installed opener (UiHooks::openSkinLibrary); always 0.
qint32 initSkinLib();
// Releases the skin library (shut-down).
void releaseSkinLib();
// A random picture id of the skin library; 0 when it has none.
qint32 randomWallPaperId();
// The picture bytes of `id` (0: a random skin picture, whose id is given back). With fromResource, the
// built-in picture numbered `id` and the result is its size minus 1. 0 when there is nothing.
qint32 loadWallPaperData(qint32& id, QByteArray& bytes, bool fromResource);
QByteArray getWallPaperData(qint32 id);

namespace coffrel {
SkinPictureStore* skinLibrary();
// Installs an open skin library (tests, or the start-up routine); the store is owned here.
void setSkinLibrary(std::unique_ptr<SkinPictureStore> store);

// The built-in picture numbered `id` as PNG bytes: a file "res/<id>.png" (or .jpg) in the program folder
// or the shared data folder (read as any picture file from outside: a regular file within the bounds, decoded
// through the picture reader), else a plain picture drawn here. Known numbers: 201 (splash, main window back),
// 220, 221 (notice icons), 223 (the info bar's logo), 401-425 (toolbar), 1501-1559 (textures). Empty for
// other numbers.
QByteArray builtinPicture(qint32 id);
// The same picture decoded (drawn pictures without the round trip through PNG); null for other numbers. Pictures
// with text are kept once drawn (drawing them loads fonts); the others are read or drawn at each call, in well under a
// millisecond, so that the window back's source (576 KB) is not kept beside its stretched copy.
QImage builtinImage(qint32 id);
// The picture builtinPicture's bytes decode to, made without encoding a drawn picture (the splash's corner
// pictures: the same pixels as the bytes decoded, at a fraction of the cost); null for other numbers.
QImage builtinPictureDecoded(qint32 id);
// A random texture number 1501-1559.
qint32 randomResPictureId();
}  // namespace coffrel
