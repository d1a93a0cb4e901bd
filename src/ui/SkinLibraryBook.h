#pragma once
// The skin library over a library object: pictures are the content rows of an open library file.
#include <memory>

#include "ui/SkinLibrary.h"

class ctreebook;

namespace coffrel {
class LibrarySkinStore : public SkinPictureStore {
public:
    // Opens the library file with the default table names; isOpen() tells whether that worked.
    explicit LibrarySkinStore(const QString& file);
    ~LibrarySkinStore() override;
    bool isOpen() const;
    ctreebook* book() const { return m_book.get(); }

    qint32 pictureCount() override;
    qint32 randomPictureId(const QString& format) override;
    QByteArray pictureBytes(qint32 id) override;
    QString pictureFormat(qint32 id) override;
    qint32 pictureIdAt(qint32 index) override;
    QString pictureTitle(qint32 id) override;

private:
    std::unique_ptr<ctreebook> m_book;
};

// "wallpaper.dat" opened as a library, for UiHooks::openSkinLibrary: nullptr when the file does not open.
std::unique_ptr<SkinPictureStore> openLibrarySkinStore(const QString& file);
}  // namespace coffrel
