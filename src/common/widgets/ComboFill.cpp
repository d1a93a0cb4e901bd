/*
 * Lets callers fill and read a combo box and a list widget through the same set of calls, with
 * items addressed by index and carrying a text and a number. The widget pointer may be null: reads
 * then give an empty text, 0 or -1, and writes do nothing. All state lives in the widget itself,
 * so adapters on the same widget see the same items and tag.
 */
#include "common/widgets/ComboFill.h"

#include <QLineEdit>
#include <QVariant>

namespace coffrel {

namespace {
// Name of the dynamic property that holds the tag on the widget.
const char* const kTag = "tag";
}

int ComboBoxItems::count() const
{
    return m_box ? m_box->count() : 0;
}
QString ComboBoxItems::itemText(int i) const
{
    return m_box ? m_box->itemText(i) : QString();
}
void ComboBoxItems::setItemText(int i, const QString& s)
{
    if (!m_box || i < 0 || i >= m_box->count())
        return;
    m_box->setItemText(i, s);
}
qint32 ComboBoxItems::itemData(int i) const
{
    // An index out of range yields an invalid QVariant, which toInt turns into 0, the same as an
    // item whose number was never set.
    return m_box ? m_box->itemData(i).toInt() : 0;
}
void ComboBoxItems::setItemData(int i, qint32 v)
{
    if (m_box && i >= 0 && i < m_box->count())
        m_box->setItemData(i, v);
}
int ComboBoxItems::addItem(const QString& s, int position)
{
    if (!m_box)
        return -1;
    // A negative position or one at or past the end appends: with three items, 3 and -1 both
    // return index 3. The item's number starts at 0.
    if (position < 0 || position >= m_box->count()) {
        m_box->addItem(s, 0);
        return m_box->count() - 1;
    }
    m_box->insertItem(position, s, 0);
    return position;
}
void ComboBoxItems::removeItem(int i)
{
    if (m_box)
        m_box->removeItem(i);
}
void ComboBoxItems::clear()
{
    if (!m_box)
        return;
    m_box->clear();
    // clear() is about the items; the text in the edit field of an editable box is emptied
    // separately.
    if (m_box->isEditable())
        m_box->clearEditText();
}
int ComboBoxItems::currentIndex() const
{
    return m_box ? m_box->currentIndex() : -1;
}
void ComboBoxItems::setCurrentIndex(int i)
{
    if (m_box)
        m_box->setCurrentIndex(i);
}
QString ComboBoxItems::text() const
{
    return m_box ? m_box->currentText() : QString();
}
void ComboBoxItems::setText(const QString& s)
{
    if (!m_box)
        return;
    // The first item with exactly this text, case included, is selected. Otherwise an editable box
    // shows the text without adding an item, and a fixed one keeps its selection.
    const int i = m_box->findText(s, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (i >= 0)
        m_box->setCurrentIndex(i);
    else if (m_box->isEditable())
        m_box->setEditText(s);
}
QString ComboBoxItems::tag() const
{
    return m_box ? m_box->property(kTag).toString() : QString();
}
void ComboBoxItems::setTag(const QString& s)
{
    if (m_box)
        m_box->setProperty(kTag, s);
}

int ListWidgetItems::count() const
{
    return m_list ? m_list->count() : 0;
}
QString ListWidgetItems::itemText(int i) const
{
    // item() returns null for a row out of range, so this one test covers both a missing list and
    // a bad index.
    const QListWidgetItem* it = m_list ? m_list->item(i) : nullptr;
    return it ? it->text() : QString();
}
void ListWidgetItems::setItemText(int i, const QString& s)
{
    if (QListWidgetItem* it = m_list ? m_list->item(i) : nullptr)
        it->setText(s);
}
qint32 ListWidgetItems::itemData(int i) const
{
    const QListWidgetItem* it = m_list ? m_list->item(i) : nullptr;
    return it ? it->data(Qt::UserRole).toInt() : 0;
}
void ListWidgetItems::setItemData(int i, qint32 v)
{
    if (QListWidgetItem* it = m_list ? m_list->item(i) : nullptr)
        it->setData(Qt::UserRole, v);
}
int ListWidgetItems::addItem(const QString& s, int position)
{
    if (!m_list)
        return -1;
    if (position < 0 || position >= m_list->count()) {
        // No number is stored here; itemData reads the absent value as 0.
        m_list->addItem(s);
        return m_list->count() - 1;
    }
    m_list->insertItem(position, s);
    return position;
}
void ListWidgetItems::removeItem(int i)
{
    if (m_list)
        delete m_list->takeItem(i);
}
void ListWidgetItems::clear()
{
    if (m_list)
        m_list->clear();
}
int ListWidgetItems::currentIndex() const
{
    return m_list ? m_list->currentRow() : -1;
}
void ListWidgetItems::setCurrentIndex(int i)
{
    if (m_list)
        m_list->setCurrentRow(i);
}
QString ListWidgetItems::text() const
{
    const QListWidgetItem* it = m_list ? m_list->currentItem() : nullptr;
    return it ? it->text() : QString();
}
void ListWidgetItems::setText(const QString& s)
{
    if (!m_list)
        return;
    for (int i = 0; i < m_list->count(); ++i) {
        // Selects the first row whose text is equal, case included; without a match the current
        // row stays as it was.
        if (m_list->item(i)->text() == s) {
            m_list->setCurrentRow(i);
            return;
        }
    }
}
QString ListWidgetItems::tag() const
{
    return m_list ? m_list->property(kTag).toString() : QString();
}
void ListWidgetItems::setTag(const QString& s)
{
    if (m_list)
        m_list->setProperty(kTag, s);
}

}  // namespace coffrel
