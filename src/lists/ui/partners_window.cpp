#include "lists/ui/partners_window.h"

#include "customers/customer.h"
#include "customers/customer_table.h"
#include "controls/ui/txedit.h"
#include "customers/ui/guest_windows.h"
#include "store/openers.h"
#include "store/text.h"
#include "store/ui/buttons.h"
#include "store/ui/messages.h"

#include <QApplication>
#include <QFormLayout>
#include <QPointer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace qd::orders::ui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

std::vector<PickColumn> partnerColumns() {
    return {{QStringLiteral("TSRECOM02"), QStringLiteral("고객번호"), 80, Qt::AlignRight | Qt::AlignVCenter},
            {QStringLiteral("TSRECOM03"), QStringLiteral("도착지 고객명(상호)"), 180},
            {QStringLiteral("TSRECOM04"), QStringLiteral("부서명"), 140}};
}

}  // namespace

TFormTSRecom::TFormTSRecom(const PickPlace& place, const std::string& number,
                           const std::string& name, const std::string& department,
                           QWidget* parent)
    : MasterWindow({QStringLiteral(" ") + q(trim(name)) + QStringLiteral(" 고객님의 주거래처"),
                    "TSRecom", 180, 270, partnerColumns()},
                   place, parent) {
    setObjectName("TFormTSRecom");
    BitBtnSave->setText(QStringLiteral("자료저장[F12]"));
    BitBtnClose->setText(QStringLiteral("완료[Esc]"));

    EditNo = new QLineEdit(this);
    EditNo->setObjectName("EditNo");
    EditNo->setReadOnly(true);
    EditName = new QLineEdit(this);
    EditName->setObjectName("EditName");
    EditDept = new QLineEdit(this);
    EditDept->setObjectName("EditDept");
    EditDept->setReadOnly(true);
    ButtonName = qd::ui::namedButton(this, "ButtonName", QStringLiteral("*도착지 고객명"));
    connect(ButtonName, &QPushButton::clicked, this, [this] { pickPartner(); });
    connect(EditName, &QLineEdit::returnPressed, this, [this] { pickPartner(); });
    form()->addRow(QStringLiteral("고객번호"), EditNo);
    form()->addRow(ButtonName, EditName);
    form()->addRow(QStringLiteral("부 서 명"), EditDept);
    auto* note = new QLabel(QStringLiteral("고객관리에 등록된 거래처만 등록이 가능합니다."), this);
    note->setObjectName("LabelNote");
    note->setWordWrap(true);
    form()->addRow(note);

    LabelCount = new QLabel(this);
    LabelCount->setObjectName("LabelCount");
    listArea()->addWidget(LabelCount);

    ButtonOwn = qd::ui::namedButton(this, "ButtonOwn", QStringLiteral("고객정보이동[F7]"));
    ButtonPartner =
        qd::ui::namedButton(this, "ButtonPartner", QStringLiteral("주거래처 고객으로 이동[F8]"));
    connect(ButtonOwn, &QPushButton::clicked, this, [this] { goCustomer(own_); });
    connect(ButtonPartner, &QPushButton::clicked, this, [this] {
        if (row_ >= 0) goCustomer(partners_[std::size_t(row_)].number);
    });
    connect(GridList, &QTableView::doubleClicked, this, [this] {
        if (row_ >= 0) goCustomer(partners_[std::size_t(row_)].number);
    });
    listArea()->addWidget(ButtonOwn);
    listArea()->addWidget(ButtonPartner);

    chooseCustomer = [this](QWidget* parent, const QString& typed) -> std::string {
        if (!openTables()) return {};
        qd::customers::ui::TFormTSGuestSeek seek(tbm_, this->place().programLog, parent);
        seek.EditSeek->setText(typed);
        if (!typed.trimmed().isEmpty()) seek.search();
        if (seek.exec() != QDialog::Accepted || seek.chosenRecNo() <= 0) return {};
        tbm_.go(seek.chosenRecNo());
        return trim(tbm_.getTrimmed("SLM05"));
    };

    setCustomer(number, name, department);
}

TFormTSRecom::~TFormTSRecom() = default;

void TFormTSRecom::setCustomer(const std::string& number, const std::string& name,
                               const std::string& department) {
    own_ = trim(number);
    name_ = trim(name);
    department_ = trim(department);
    setWindowTitle(QStringLiteral(" ") + q(name_) + QStringLiteral(" 고객님의 주거래처"));
    reload();
    customerButtons();
    if (partners_.empty()) startNew();
}

void TFormTSRecom::done(int result) {
    MasterWindow::done(result);
    recom_.close();
    tbm_.close();
}

TFormTSRecom* showPartners(const PickPlace& place, const std::string& number,
                           const std::string& name, const std::string& department,
                           std::function<void(QWidget*, const std::string&)> showCustomer) {
    static QPointer<TFormTSRecom> shared;
    // A window on another data folder (a test's) is not this one.
    if (shared && (shared->where().dataFolder != place.dataFolder ||
                   shared->where().programLog != place.programLog))
        delete shared.data();
    if (!shared) {
        shared = new TFormTSRecom(place, number, name, department);
        shared->setAttribute(Qt::WA_DeleteOnClose, false);
        if (qApp)
            QObject::connect(qApp, &QCoreApplication::aboutToQuit, shared.data(),
                             &QObject::deleteLater);
        shared->showCustomer = std::move(showCustomer);
    } else {
        shared->showCustomer = std::move(showCustomer);
        shared->setCustomer(number, name, department);
    }
    if (shared->isMinimized()) shared->showNormal();
    shared->show();
    shared->raise();
    shared->activateWindow();
    return shared.data();
}

bool TFormTSRecom::openTables() {
    try {
        if (!recom_.isOpen()) openTable(recom_, TableId::MainPartners, place().dataFolder, true);
        if (!tbm_.isOpen()) openTable(tbm_, TableId::Customers, place().dataFolder, true);
        return true;
    } catch (const std::exception& e) {
        tell(e);
        return false;
    }
}

void TFormTSRecom::reload(int keepRecNo) {
    if (!openTables()) return;
    try {
        partners_ = partnersOf(recom_, own_);
    } catch (const std::exception& e) {
        tell(e);
        partners_.clear();
    }
    std::vector<QStringList> rows;
    std::vector<int> recNos;
    for (const Partner& p : partners_) {
        rows.push_back({q(p.number), q(p.name), q(p.department)});
        recNos.push_back(p.recNo);
    }
    // The last partner when nothing else is asked for.
    if (keepRecNo == 0 && !recNos.empty()) keepRecNo = recNos.back();
    LabelCount->setText(QString::number(partners_.size()));
    row_ = -1;
    setRows(std::move(rows), std::move(recNos), keepRecNo);
    ButtonOwn->setEnabled(bool(showCustomer));
    ButtonPartner->setEnabled(bool(showCustomer) && row_ >= 0);
}

void TFormTSRecom::selectRow(int row) {
    if (row < 0 || row >= int(partners_.size())) return;
    row_ = row;
    const Partner& p = partners_[std::size_t(row)];
    EditNo->setText(q(p.number));
    EditName->setText(q(p.name));
    EditDept->setText(q(p.department));
    ButtonPartner->setToolTip(q(p.name) + QStringLiteral(" 고객님의 정보로 이동합니다"));
    ButtonPartner->setEnabled(bool(showCustomer));
    showMode(true);
}

void TFormTSRecom::startNew() {
    row_ = -1;
    EditNo->clear();
    EditName->clear();
    EditDept->clear();
    GridList->clearSelection();
    ButtonPartner->setEnabled(false);
    showMode(false);
    EditName->setFocus();
}

bool TFormTSRecom::takeCustomer(const std::string& number) {
    if (!openTables()) return false;
    try {
        if (!findCustomer(tbm_, number)) return false;
        EditNo->setText(q(trim(tbm_.getTrimmed("SLM05"))));
        EditName->setText(q(trim(tbm_.getTrimmed("SLM01"))));
        EditDept->setText(q(trim(tbm_.getTrimmed("SLM24"))));
        return true;
    } catch (const std::exception& e) {
        tell(e);
        return false;
    }
}

void TFormTSRecom::pickPartner() {
    if (!chooseCustomer) return;
    const std::string number = chooseCustomer(this, EditName->text().trimmed());
    if (!number.empty()) takeCustomer(number);
}

bool TFormTSRecom::saveCurrent() {
    if (!openTables()) return false;
    const std::string partner = EditNo->text().trimmed().toStdString();
    const std::string previous = row_ >= 0 ? partners_[std::size_t(row_)].number : std::string();
    PartnerWrite w;
    try {
        w = savePartner(recom_, tbm_, own_, partner, previous);
    } catch (const std::exception& e) {
        tell(e);
        return false;
    }
    if (w != PartnerWrite::Done) {
        tell(partnerWriteText(w));
        EditName->setFocus();
        return false;
    }
    reload();
    for (const Partner& p : partners_)
        if (p.number == trim(partner)) selectRecord(p.recNo);
    return true;
}

bool TFormTSRecom::deleteCurrent() {
    if (row_ < 0 || !openTables()) return false;
    const Partner p = partners_[std::size_t(row_)];
    if (!qd::ui::ask(q(p.number) + QStringLiteral("  ") + q(p.name) +
                         QStringLiteral("\r\r확실히 삭제하겠습니까?"),
                     this))
        return false;
    try {
        removePartner(recom_, own_, p.number);
    } catch (const std::exception& e) {
        tell(e);
        return false;
    }
    reload();
    if (partners_.empty()) startNew();
    return true;
}

void TFormTSRecom::goCustomer(const std::string& number) {
    if (!showCustomer || trim(number).empty()) return;
    showCustomer(this, number);
    accept();
}

void TFormTSRecom::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_F7:
            if (ButtonOwn->isEnabled()) goCustomer(own_);
            return;
        case Qt::Key_F8:
            if (ButtonPartner->isEnabled() && row_ >= 0) goCustomer(partners_[std::size_t(row_)].number);
            return;
        case Qt::Key_F3:
            EditName->setFocus();
            EditName->selectAll();
            return;
        default: MasterWindow::keyPressEvent(event);
    }
}

void TFormTSRecom::showEvent(QShowEvent* event) {
    MasterWindow::showEvent(event);
    customerButtons();
}

void TFormTSRecom::customerButtons() {
    ButtonOwn->setEnabled(bool(showCustomer));
    ButtonPartner->setEnabled(bool(showCustomer) && row_ >= 0);
    if (showCustomer) {
        ButtonOwn->setToolTip(q(name_) + QStringLiteral(" 고객님의 정보로 이동합니다"));
    } else {
        const QString off = QStringLiteral("이 창에서는 고객정보를 열 수 없습니다.");
        ButtonOwn->setToolTip(off);
        ButtonPartner->setToolTip(off);
    }
}

}  // namespace qd::orders::ui
