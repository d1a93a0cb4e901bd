#pragma once
// The zlib wrapper every library object owns: whole-buffer compress / uncompress in place.
#include <QByteArray>
#include <QString>
#include <QtGlobal>

class CompressZIt {
public:
    // The system's text for an error number (here: the C library's), at most 256 characters.
    QString WinAPIError(qint32 lLastDLLError) const;
    void About() const;
    // Replaces the buffer by its zlib stream; 0 on success, else zlib's code and the buffer is unchanged.
    // Fewer than two bytes: 0 and nothing changes.
    qint32 CompressData(QByteArray& TheData);
    // Text form: the text's code page 936 bytes, compressed, carried one byte per character.
    qint32 CompressString(QString& TheString);
    // Replaces the buffer by what it decompresses to (at most OrigSize bytes); 0 on success, else zlib's
    // code and the buffer is unchanged.
    qint32 DecompressData(QByteArray& TheData, qint32 OrigSize);
    qint32 DecompressString(QString& TheString, qint32 OrigSize);
    qint32 CompressedSize() const { return m_compressed; }
    qint32 OriginalSize() const { return m_original; }

private:
    qint32 m_original = 0;
    qint32 m_compressed = 0;
};
