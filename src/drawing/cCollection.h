#pragma once
// A keyed, ordered collection: items by text key (without regard to case) and by 0-based index.
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

template <class T>
class cCollection {
public:
    int count() const { return int(m_items.size()); }
    bool exists(const QString& key) const { return m_index.contains(key.toLower()); }

    // Adds an item; `before` / `after` name the key of an existing item to insert at (before wins), else it goes
    // last. False for an empty or existing key or an unknown neighbour.
    bool add(const T& item, const QString& key, const QString& before = QString(), const QString& after = QString())
    {
        const QString k = key.toLower();
        if (k.isEmpty() || m_index.contains(k))
            return false;
        size_t pos = m_items.size();
        if (!before.isEmpty() || !after.isEmpty()) {
            int at = indexOf(before.isEmpty() ? after : before);
            if (at < 0)
                return false;
            pos = size_t(before.isEmpty() ? at + 1 : at);
        }
        m_items.insert(m_items.begin() + long(pos), Entry{key, item});
        reindex();
        return true;
    }

    // The item with the key, or a default value.
    T item(const QString& key) const
    {
        auto it = m_index.find(key.toLower());
        return it == m_index.end() ? T() : m_items[size_t(*it)].item;
    }
    T itemAt(int index) const { return index >= 0 && index < count() ? m_items[size_t(index)].item : T(); }
    QString keyAt(int index) const { return index >= 0 && index < count() ? m_items[size_t(index)].key : QString(); }
    int indexOf(const QString& key) const { return m_index.value(key.toLower(), -1); }
    QStringList keys() const
    {
        QStringList out;
        for (const Entry& e : m_items)
            out << e.key;
        return out;
    }

    // Removing a missing key is harmless; the result tells whether anything went.
    bool remove(const QString& key)
    {
        int at = indexOf(key);
        if (at < 0)
            return false;
        m_items.erase(m_items.begin() + at);
        reindex();
        return true;
    }
    void removeAll()
    {
        m_items.clear();
        m_index.clear();
    }

private:
    struct Entry {
        QString key;
        T item;
    };
    void reindex()
    {
        m_index.clear();
        for (size_t i = 0; i < m_items.size(); ++i)
            m_index.insert(m_items[i].key.toLower(), int(i));
    }
    std::vector<Entry> m_items;
    QHash<QString, int> m_index;
};
