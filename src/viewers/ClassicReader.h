#pragma once
// The classic text reader's parts that need no window: the text of an entry as the reader shows it, its
// right-click menu ("rt1popmenu", shared by the text windows), the annotation-mode cycle, the auto-scroll
// speed steps and the reading-model folders.
#include <QString>
#include <QStringList>

class ctreebook;
class cPopupMenu6;

namespace coffrel::reader {

// The entry's text: every text-like format (txt, ini, log, ...), decoded from UTF-8 (with or without its
// mark), UTF-16 with its mark, or code page 936. Empty for other formats and for locked entries.
QString entryText(ctreebook& book, qint32 id);
QString decodeTextBytes(const QByteArray& b);

// The reading models: the sub-folders of the program folder's "usermodels", in listing order.
QStringList readingModels();

// The text windows' menu: reading modes, models, background, annotation mode, editing. True when built.
bool buildTextReaderMenu(cPopupMenu6* menu, const QString& setName, bool useWallpaper, bool editingAllowed);
QString annotationCaption(int mode);
// 0 -> 1 -> 2 -> 0.
int nextAnnotationMode(int mode);
// The auto-scroll pause after a right click in the left (faster) or right half (slower): 0-15, wrapping.
int stepScrollPause(int pause, bool faster);
// The model number of a key "txtreadClassicalMode_001"..."_200"; 0 for any other key.
int modelNumberOfKey(const QString& key);

}  // namespace coffrel::reader
