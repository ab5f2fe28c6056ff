#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QVariantMap>

// Rows for a QML list, each a map with a text under `keyName`. Setting new rows keeps the
// delegates of rows that stay: rows whose keys run on unchanged from the start are updated in
// place and the rest inserted or removed, so appending a page does not rebuild what is shown.
// Any other change resets the list. Delegates read the whole map as `required property var entry`.
class KeyedListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit KeyedListModel(QString keyName, QObject *parent = nullptr);

    enum Roles { EntryRole = Qt::UserRole + 1 };

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setRows(const QList<QVariantMap> &rows);
    const QList<QVariantMap> &rows() const { return _rows; }

private:
    QString keyOf(const QVariantMap &row) const { return row.value(_keyName).toString(); }

    QString _keyName;
    QList<QVariantMap> _rows;
};
