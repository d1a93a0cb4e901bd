#pragma once
// What the list and combo helpers need of a combo box or list box, without tying them to a widget: items
// with a text and 32-bit item data, a current index (-1 for none), the shown text and a free text tag.
// The one combo-box interface of the program: the widgets target adapts QComboBox and QListWidget to it
// (common/widgets/ComboFill.h); ComboList is a plain in-memory box for logic that has no window.
#include <QList>
#include <QString>

namespace coffrel {

class ComboItems {
public:
    virtual ~ComboItems() = default;
    virtual int count() const = 0;
    virtual QString itemText(int i) const = 0;
    virtual void setItemText(int i, const QString& s) = 0;
    virtual qint32 itemData(int i) const = 0;
    virtual void setItemData(int i, qint32 v) = 0;
    // Adds at `position`, or at the end when it is negative or past the end; the new item's index.
    virtual int addItem(const QString& s, int position = -1) = 0;
    virtual void removeItem(int i) = 0;
    virtual void clear() = 0;
    virtual int currentIndex() const = 0;
    virtual void setCurrentIndex(int i) = 0;
    // The shown text (the edit text of an editable box, else the current item's text).
    virtual QString text() const = 0;
    // Shows a text; selects the first item with exactly that text when there is one.
    virtual void setText(const QString& s) = 0;
    virtual QString tag() const = 0;
    virtual void setTag(const QString& s) = 0;

    // Index of the first item whose text is exactly s, -1 when none.
    int findExact(const QString& s) const
    {
        for (int i = 0; i < count(); ++i)
            if (itemText(i) == s)
                return i;
        return -1;
    }
};

// An in-memory combo box.
class ComboList : public ComboItems {
public:
    struct Item {
        QString text;
        qint32 data = 0;
    };
    int count() const override { return int(m_items.size()); }
    QString itemText(int i) const override { return valid(i) ? m_items[i].text : QString(); }
    void setItemText(int i, const QString& s) override
    {
        if (valid(i))
            m_items[i].text = s;
    }
    qint32 itemData(int i) const override { return valid(i) ? m_items[i].data : 0; }
    void setItemData(int i, qint32 v) override
    {
        if (valid(i))
            m_items[i].data = v;
    }
    int addItem(const QString& s, int position = -1) override
    {
        if (!valid(position)) {
            m_items.append({s, 0});
            return count() - 1;
        }
        m_items.insert(position, {s, 0});
        if (m_current >= position)
            ++m_current;
        return position;
    }
    void removeItem(int i) override
    {
        if (!valid(i))
            return;
        m_items.removeAt(i);
        if (m_current == i)
            m_current = -1;
        else if (m_current > i)
            --m_current;
    }
    void clear() override
    {
        m_items.clear();
        m_current = -1;
        m_text.clear();
    }
    int currentIndex() const override { return m_current; }
    void setCurrentIndex(int i) override
    {
        m_current = valid(i) ? i : -1;
        if (m_current >= 0)
            m_text = m_items[i].text;
    }
    QString text() const override { return m_text; }
    void setText(const QString& s) override
    {
        m_text = s;
        m_current = findExact(s);
    }
    QString tag() const override { return m_tag; }
    void setTag(const QString& s) override { m_tag = s; }
    const QList<Item>& items() const { return m_items; }

private:
    bool valid(int i) const { return i >= 0 && i < count(); }
    QList<Item> m_items;
    int m_current = -1;
    QString m_text, m_tag;
};

}  // namespace coffrel
