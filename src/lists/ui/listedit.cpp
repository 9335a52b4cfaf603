#include "lists/ui/listedit.h"

#include "store/numbers.h"
#include "store/openers.h"
#include "store/text.h"
#include "store/ui/messages.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>

namespace qd::orders::ui {

namespace {

using Kind = ListField::Kind;

QString q(const std::string& s) { return QString::fromStdString(s); }

std::vector<PickColumn> columnsOf(const ListSpec& spec) {
    std::vector<PickColumn> out;
    for (const ListField& f : spec.fields) {
        const QString title = q(trim(f.title));
        switch (f.kind) {
        case Kind::Amount: out.push_back({q(f.field), title, 80, Qt::AlignRight | Qt::AlignVCenter}); break;
        case Kind::Seq: out.push_back({q(f.field), title, 44, Qt::AlignRight | Qt::AlignVCenter}); break;
        case Kind::Memo: out.push_back({q(f.field), title, 220}); break;
        case Kind::Text: out.push_back({q(f.field), title, 150}); break;
        }
    }
    return out;
}

// What the list shows for a value.
QString shown(const ListField& f, const std::string& v) {
    switch (f.kind) {
    case Kind::Amount: return q(trim(formatPicture(v, "9,999,999")));
    case Kind::Memo: return q(replaceAll(v, "\n", " "));
    case Kind::Seq:
    case Kind::Text: return q(v);
    }
    return q(v);
}

}  // namespace

TFormTSListEdit::TFormTSListEdit(ListKind kind, const PickPlace& place, QWidget* parent)
    : MasterWindow({QStringLiteral(" ") + q(listSpec(kind).name) + QStringLiteral(" 관리"),
                    listSpec(kind).placeName, 120, 200, columnsOf(listSpec(kind))},
                   place, parent),
      spec_(listSpec(kind)) {
    setObjectName("TFormTSListEdit");
    for (const ListField& f : spec_.fields) {
        QWidget* edit = nullptr;
        if (f.kind == Kind::Memo) {
            auto* m = new QPlainTextEdit(this);
            m->setTabChangesFocus(true);
            m->setFixedHeight(80);
            edit = m;
        } else {
            auto* e = new QLineEdit(this);
            if (f.kind != Kind::Text) e->setAlignment(Qt::AlignRight);
            if (f.kind == Kind::Seq) {
                e->setMaxLength(4);
                e->setPlaceholderText(QStringLiteral("자동"));
            }
            edit = e;
        }
        edit->setObjectName(QStringLiteral("Edit") + q(f.field));
        edits_.push_back(edit);
        form()->addRow(q(f.title), edit);
    }
    if (openTables()) reload();
    startNew();
}

TFormTSListEdit::~TFormTSListEdit() = default;

bool TFormTSListEdit::openTables() {
    try {
        openTable(table_, spec_.table, place().dataFolder, true);
        openTable(log_, TableId::ChangeLog, place().dataFolder, true);
        return true;
    } catch (const std::exception& e) {
        tell(e);
        return false;
    }
}

void TFormTSListEdit::reload(int keepRecNo) {
    entries_.clear();
    if (table_.isOpen()) {
        try {
            entries_ = listEntries(table_, spec_);
        } catch (const std::exception& e) {
            tell(e);
        }
    }
    std::vector<QStringList> rows;
    std::vector<int> recNos;
    for (const ListEntry& e : entries_) {
        QStringList row;
        for (std::size_t i = 0; i < spec_.fields.size(); ++i) row << shown(spec_.fields[i], e.values[i]);
        rows.push_back(row);
        recNos.push_back(e.recNo);
    }
    setRows(std::move(rows), std::move(recNos), keepRecNo);
}

void TFormTSListEdit::setFieldText(int i, const QString& text) {
    QWidget* w = fieldEdit(i);
    if (auto* m = qobject_cast<QPlainTextEdit*>(w))
        m->setPlainText(text);
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(text);
}

void TFormTSListEdit::selectRow(int row) {
    if (row < 0 || row >= int(entries_.size())) return;
    current_ = entries_[std::size_t(row)];
    for (std::size_t i = 0; i < spec_.fields.size(); ++i) {
        const ListField& f = spec_.fields[i];
        setFieldText(int(i), f.kind == Kind::Amount ? shown(f, current_.values[i]) : q(current_.values[i]));
    }
    showMode(table_.isOpen());
    if (!table_.isOpen()) BitBtnSave->setEnabled(false);
}

void TFormTSListEdit::startNew() {
    current_ = ListEntry{};
    GridList->clearSelection();
    GridList->setCurrentIndex({});
    for (std::size_t i = 0; i < spec_.fields.size(); ++i)
        setFieldText(int(i), spec_.fields[i].kind == Kind::Amount ? QStringLiteral("0") : QString());
    showMode(false);
    if (!table_.isOpen()) {
        for (QPushButton* b : {BitBtnNew, BitBtnSave, BitBtnDelete}) b->setEnabled(false);
    }
    fieldEdit(spec_.key)->setFocus();
}

ListEntry TFormTSListEdit::fromFields() const {
    ListEntry e;
    e.recNo = current_.recNo;
    for (QWidget* w : edits_) {
        if (auto* m = qobject_cast<QPlainTextEdit*>(w))
            e.values.push_back(m->toPlainText().toStdString());
        else
            e.values.push_back(static_cast<QLineEdit*>(w)->text().toStdString());
    }
    return e;
}

bool TFormTSListEdit::saveCurrent() {
    if (!table_.isOpen()) return false;
    ListEntry e = fromFields();
    ListOutcome o;
    try {
        o = current_.recNo == 0 ? addListEntry(table_, &log_, spec_, e)
                                : changeListEntry(table_, &log_, spec_, current_, e);
    } catch (const std::exception& ex) {
        tell(ex);
        return false;
    }
    if (!o.done()) {
        tell(listWriteText(spec_, o));
        if (o.result == ListWrite::Changed || o.result == ListWrite::Gone) {
            changed_ = true;
            reload(o.result == ListWrite::Changed ? current_.recNo : 0);
            if (o.result == ListWrite::Gone) startNew();
        } else if (o.field >= 0) {
            fieldEdit(o.field)->setFocus();
        }
        return false;
    }
    changed_ = true;
    reload(e.recNo);
    return true;
}

bool TFormTSListEdit::deleteCurrent() {
    if (!table_.isOpen() || current_.recNo == 0) return false;
    const QString key = q(current_.values[std::size_t(spec_.key)]);
    if (!qd::ui::ask(key + QStringLiteral("\r\r확실히 삭제하겠습니까?"), this)) return false;
    ListOutcome o;
    try {
        o = deleteListEntry(table_, &log_, spec_, current_);
    } catch (const std::exception& e) {
        tell(e);
        return false;
    }
    changed_ = true;
    if (!o.done()) {
        // Read again: the entry as another PC left it stays under the cursor.
        tell(listWriteText(spec_, o));
        reload(o.result == ListWrite::Changed ? current_.recNo : 0);
        if (o.result != ListWrite::Changed) startNew();
        return false;
    }
    reload();
    startNew();
    return true;
}

bool editList(ListKind kind, const PickPlace& place, QWidget* parent, int keepRecNo) {
    TFormTSListEdit w(kind, place, parent);
    if (keepRecNo > 0) w.selectRecord(keepRecNo);
    w.exec();
    return w.changed();
}

}  // namespace qd::orders::ui
