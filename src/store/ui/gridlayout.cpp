#include "store/ui/gridlayout.h"

#include "store/ui/fontchoice.h"

#include <QAction>
#include <QHeaderView>
#include <QTableView>

namespace qd::ui {

namespace {

Qt::Alignment toQt(Align a) {
    switch (a) {
        case Align::Left: return Qt::AlignLeft | Qt::AlignVCenter;
        case Align::Right: return Qt::AlignRight | Qt::AlignVCenter;
        case Align::Centre: return Qt::AlignHCenter | Qt::AlignVCenter;
    }
    return Qt::AlignCenter;
}

Align fromQt(Qt::Alignment a) {
    if (a & Qt::AlignRight) return Align::Right;
    if (a & Qt::AlignHCenter) return Align::Centre;
    return Align::Left;
}

GridAlignDelegate* alignDelegate(const QTableView* view) {
    return qobject_cast<GridAlignDelegate*>(view->itemDelegate());
}

GridAlignDelegate* ensureAlignDelegate(QTableView* view) {
    if (auto* d = alignDelegate(view)) return d;
    auto* d = new GridAlignDelegate(view);
    view->setItemDelegate(d);
    return d;
}

Align currentAlign(const QTableView* view, int logical) {
    if (auto* d = alignDelegate(view); d && d->hasColumnAlignment(logical))
        return fromQt(d->columnAlignment(logical));
    const QAbstractItemModel* m = view->model();
    if (m && m->rowCount() > 0) {
        QVariant v = m->data(m->index(0, logical), Qt::TextAlignmentRole);
        if (v.isValid()) return fromQt(Qt::Alignment(v.toInt()));
    }
    return Align::Left;
}

int logicalOf(const QTableView* view, const QString& field) {
    const int n = view->model() ? view->model()->columnCount() : 0;
    for (int c = 0; c < n; ++c)
        if (columnField(view, c) == field) return c;
    return -1;
}

}  // namespace

void GridAlignDelegate::setColumnAlignment(int logicalColumn, Qt::Alignment a) {
    align_[logicalColumn] = a;
}

bool GridAlignDelegate::hasColumnAlignment(int logicalColumn) const {
    return align_.contains(logicalColumn);
}

Qt::Alignment GridAlignDelegate::columnAlignment(int logicalColumn) const {
    return align_.value(logicalColumn, Qt::AlignLeft | Qt::AlignVCenter);
}

void GridAlignDelegate::initStyleOption(QStyleOptionViewItem* option,
                                        const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    auto it = align_.constFind(index.column());
    if (it != align_.constEnd()) option->displayAlignment = *it;
}

QString columnField(const QTableView* view, int logicalColumn) {
    const QAbstractItemModel* m = view->model();
    if (!m) return {};
    QVariant v = m->headerData(logicalColumn, Qt::Horizontal, FieldNameRole);
    if (!v.isValid() || v.toString().isEmpty())
        v = m->headerData(logicalColumn, Qt::Horizontal, Qt::DisplayRole);
    return v.toString();
}

GridLayout currentLayout(const QTableView* view) {
    GridLayout g;
    const QHeaderView* h = view->horizontalHeader();
    const int n = view->model() ? view->model()->columnCount() : 0;
    for (int visual = 0; visual < n; ++visual) {
        const int logical = h->logicalIndex(visual);
        g.columns.push_back(GridColumn{columnField(view, logical).toStdString(),
                                       view->columnWidth(logical), currentAlign(view, logical)});
    }
    const QFont f = view->font();
    g.fontSize = f.pointSize() > 0 ? f.pointSize() : 9;
    g.fontName = f.family().toStdString();
    return g;
}

void setLayout(QTableView* view, const GridLayout& layout) {
    QHeaderView* h = view->horizontalHeader();
    GridAlignDelegate* d = ensureAlignDelegate(view);
    const int n = view->model() ? view->model()->columnCount() : 0;
    for (std::size_t visual = 0; visual < layout.columns.size() && int(visual) < n; ++visual) {
        const GridColumn& c = layout.columns[visual];
        const int logical = logicalOf(view, QString::fromStdString(c.field));
        if (logical < 0) continue;
        h->moveSection(h->visualIndex(logical), int(visual));
        view->setColumnWidth(logical, c.width);
        d->setColumnAlignment(logical, toQt(c.align));
    }
    QFont f = view->font();
    f.setFamily(QString::fromStdString(layout.fontName));
    f.setPointSize(layout.fontSize);
    view->setFont(f);
    h->setFont(f);
    view->viewport()->update();
}

void applyGridLayout(QTableView* view, const std::string& programLog,
                     const std::string& layoutName) {
    setLayout(view, applyLayout(programLog, layoutName, currentLayout(view)));
}

bool saveGridLayout(const QTableView* view, const std::string& programLog,
                    const std::string& layoutName) {
    try {
        saveLayout(programLog, layoutName, currentLayout(view));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool resetGridLayout(const std::string& programLog, const std::string& layoutName) {
    try {
        resetLayout(programLog, layoutName);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::pair<QAction*, QAction*> addGridMenu(QTableView* view, const std::string& programLog,
                                          const std::string& layoutName) {
    auto* font = new QAction(QString::fromUtf8(kFontMenuText), view);
    auto* reset = new QAction(QString::fromUtf8(kResetMenuText), view);
    QObject::connect(font, &QAction::triggered, view, [view] {
        const QFont f = view->font();
        TFormSLFont dialog(f.family(), f.pointSize() > 0 ? f.pointSize() : 9, view);
        if (dialog.exec() != QDialog::Accepted) return;
        QFont chosen = f;
        chosen.setFamily(dialog.fontName());
        chosen.setPointSize(dialog.fontSize());
        view->setFont(chosen);
        view->horizontalHeader()->setFont(chosen);
    });
    QObject::connect(reset, &QAction::triggered, view,
                     [programLog, layoutName] { resetGridLayout(programLog, layoutName); });
    view->addAction(font);
    view->addAction(reset);
    view->setContextMenuPolicy(Qt::ActionsContextMenu);
    return {font, reset};
}

}  // namespace qd::ui
