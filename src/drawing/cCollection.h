#pragma once
// A keyed, ordered collection: items by text key (without regard to case) and by 0-based index.
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

template <class T>
class cCollection {
public:
    int count() const { return int(items_.size()); }
    bool exists(const QString& key) const { return index_.contains(key.toLower()); }

    // Adds an item; `before` / `after` name the key of an existing item to insert at (before wins), else it goes
    // last. False for an empty or existing key or an unknown neighbour.
    bool add(const T& item, const QString& key, const QString& before = QString(), const QString& after = QString())
    {
        const QString k = key.toLower();
        if (k.isEmpty() || index_.contains(k))
            return false;
        size_t pos = items_.size();
        if (!before.isEmpty() || !after.isEmpty()) {
            int at = indexOf(before.isEmpty() ? after : before);
            if (at < 0)
                return false;
            pos = size_t(before.isEmpty() ? at + 1 : at);
        }
        items_.insert(items_.begin() + long(pos), Entry{key, item});
        reindex();
        return true;
    }

    // The item with the key, or a default value.
    T item(const QString& key) const
    {
        auto it = index_.find(key.toLower());
        return it == index_.end() ? T() : items_[size_t(*it)].item;
    }
    T itemAt(int index) const { return index >= 0 && index < count() ? items_[size_t(index)].item : T(); }
    QString keyAt(int index) const { return index >= 0 && index < count() ? items_[size_t(index)].key : QString(); }
    int indexOf(const QString& key) const { return index_.value(key.toLower(), -1); }
    QStringList keys() const
    {
        QStringList out;
        for (const Entry& e : items_)
            out << e.key;
        return out;
    }

    // Removing a missing key is harmless; the result tells whether anything went.
    bool remove(const QString& key)
    {
        int at = indexOf(key);
        if (at < 0)
            return false;
        items_.erase(items_.begin() + at);
        reindex();
        return true;
    }
    void removeAll()
    {
        items_.clear();
        index_.clear();
    }

private:
    struct Entry {
        QString key;
        T item;
    };
    void reindex()
    {
        index_.clear();
        for (size_t i = 0; i < items_.size(); ++i)
            index_.insert(items_[i].key.toLower(), int(i));
    }
    std::vector<Entry> items_;
    QHash<QString, int> index_;
};
