#pragma once
// The settings file: sections of "key=value" lines, names matched without regard to case, UTF-8 on disk.
// Every read and write goes to the file itself; a write goes to a temporary file that is then renamed over
// the old one, so a crash never leaves half a settings file.
#include <QFont>
#include <QPair>
#include <QString>
#include <QStringList>
#include <memory>

// A window's place as the settings file keeps it, in twips (1/1440 inch).
struct FormPosition {
    bool minimized = false;
    bool maximized = false;
    qint64 left = 0, top = 0, width = 0, height = 0;
};

// The screen a window is placed on, in twips, with the twips of one pixel across and down.
struct ScreenTwips {
    qint64 width = 0, height = 0;
    double twipsPerPixelX = 15.0, twipsPerPixelY = 15.0;
};

// Where LoadFormPosition puts a window: move it when `move`, maximise it when `maximize`.
struct FormPlacement {
    bool move = false;
    qint64 left = 0, top = 0, width = 0, height = 0;
    bool maximize = false;
};

class cInifile {
public:
    cInifile() = default;
    explicit cInifile(const QString& file) : m_path(file) {}

    qint32 LastReturnCode() const { return m_code; }
    bool Success() const { return m_code != 0; }

    QString Default() const { return m_default; }
    void setDefault(const QString& s) { m_default = s; }
    QString path() const { return m_path; }
    void setPath(const QString& s) { m_path = s; }
    QString Key() const { return m_key; }
    void setKey(const QString& s) { m_key = s; }
    QString section() const { return m_section; }
    void setSection(const QString& s) { m_section = s; }

    // The current key of the current section, or Default when the file, section or key is missing.
    QString Value() const;
    // Writes the current key (NUL characters removed); sets the code. A section or key name with a line break
    // (or a key with "=", or starting with "[" or ";") is refused: it would make lines of its own.
    void setValue(const QString& v);
    // The keys and values of a section in file order, read in one pass.
    QList<QPair<QString, QString>> sectionEntries(const QString& section) const;

    void DeleteKey();
    void DeleteSection();
    // Names of the current section's keys, each followed by a NUL character.
    QString INISection() const;
    // Behaves as DeleteSection (the text is not stored).
    void setINISection(const QString&) { DeleteSection(); }
    // Names of all sections, each followed by a NUL character.
    QString Sections() const;

    void EnumerateCurrentSection(QStringList& keys, qint32& count) const;
    void EnumerateAllSections(QStringList& sections, qint32& count) const;

    // Font keys of the current section ("name", "size", "bold", ...).
    void loadFont(QFont& font);
    void SaveFont(const QFont& font);

    // Window position keys of the current section ("Maximised", "Left", "Top", "Width", "Height").
    void SaveFormPosition(const FormPosition& pos);
    FormPlacement LoadFormPosition(const FormPosition& current, const ScreenTwips& screen, qint64 minWidth,
                                   qint64 minHeight);

    static qint32 CLngDefault(const QString& s, qint32 def);
    static float CSngDefault(const QString& s, float def);

    // Convenience for the one-line accesses callers make: section, key, value in one call.
    QString read(const QString& section, const QString& key, const QString& def = QString());
    bool write(const QString& section, const QString& key, const QString& value);

    // A batch keeps the file in memory from beginBatch to the matching endBatch (batches nest): reads and
    // writes work on that copy, and endBatch writes it back in one go (write then rename), only when something
    // changed. Many keys are then read or saved with one pass over the file, and a program stopped in the middle
    // of a save leaves the file as it was before the save. True when the file was written or nothing changed.
    void beginBatch();
    bool endBatch();
    bool inBatch() const { return m_batch != nullptr; }

private:
    struct Batch;
    QString m_path, m_section, m_key, m_default;
    qint32 m_code = 0;
    std::shared_ptr<Batch> m_batch;
};

namespace coffrel {
// Keeps the settings object in a batch for one scope (nothing without an object).
class IniBatch {
public:
    explicit IniBatch(cInifile* ini) : m_ini(ini)
    {
        if (m_ini)
            m_ini->beginBatch();
    }
    ~IniBatch()
    {
        if (m_ini)
            m_ini->endBatch();
    }
    IniBatch(const IniBatch&) = delete;
    IniBatch& operator=(const IniBatch&) = delete;

private:
    cInifile* m_ini;
};
}  // namespace coffrel

namespace coffrel {
// The global settings object on "Coffrel.ini" in the program folder (created at start-up).
cInifile* settings();
void setSettings(cInifile* ini);
}  // namespace coffrel
