/*
 * Holds the rows as maps under a single role. setRows() compares keys from the front and either
 * resets the list or updates the shared rows, then removes the old tail and inserts the new one.
 */
#include "utils/KeyedListModel.h"

KeyedListModel::KeyedListModel(QString keyName, QObject *parent)
    : QAbstractListModel(parent)
    , _keyName(std::move(keyName))
{}

int KeyedListModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a row, and rows of a flat list have no children.
    return parent.isValid() ? 0 : static_cast<int>(_rows.size());
}

QVariant KeyedListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= _rows.size() || role != EntryRole)
        return {};
    return _rows.at(index.row());
}

QHash<int, QByteArray> KeyedListModel::roleNames() const
{
    return {{EntryRole, QByteArrayLiteral("entry")}};
}

void KeyedListModel::setRows(const QList<QVariantMap> &rows)
{
    // How far the old and new rows share their keys.
    qsizetype same = 0;
    // Keys a, b, c replaced by a, b, d, e give same = 2: c is removed, then d and e are inserted.
    while (same < _rows.size() && same < rows.size() && keyOf(_rows.at(same)) == keyOf(rows.at(same)))
        ++same;
    if (same == 0 && !_rows.isEmpty()) {
        beginResetModel();
        _rows = rows;
        endResetModel();
        return;
    }
    for (qsizetype i = 0; i < same; ++i) {
        if (_rows.at(i) != rows.at(i)) {
            _rows[i] = rows.at(i);
            emit dataChanged(index(static_cast<int>(i)), index(static_cast<int>(i)), {EntryRole});
        }
    }
    if (_rows.size() > same) {
        // Both row numbers are inclusive, and views must be told before the rows go.
        beginRemoveRows({}, static_cast<int>(same), static_cast<int>(_rows.size() - 1));
        _rows.resize(same);
        endRemoveRows();
    }
    if (rows.size() > same) {
        beginInsertRows({}, static_cast<int>(same), static_cast<int>(rows.size() - 1));
        _rows.append(rows.mid(same));
        endInsertRows();
    }
}
