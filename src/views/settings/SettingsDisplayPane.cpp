/*
 * Builds the display settings page. Its cards hold the visibility switches, the auto-scan
 * interval, the startup-mode segments, the keep-awake switch, two backdrop opacity sliders and an
 * optional runner card supplied by the caller. Every control starts from the model state at
 * construction and writes each change straight back through a SettingsModel setter; the pane does
 * not re-read the state afterwards. backdropOpacitySection builds each slider card and returns the
 * slider and its percentage label through out-parameters.
 */
#include "views/settings/SettingsDisplayPane.h"

#include "views/common/CardFont.h"
#include "views/common/SettingsSwitch.h"
#include "views/common/StatusColors.h"
#include "views/common/SymbolGlyph.h"
#include "views/settings/SettingsCard.h"
#include "views/settings/SettingsModel.h"
#include "views/settings/SettingsRow.h"
#include "views/settings/SettingsText.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The slider works in thousandths; the configuration holds 0…1.
constexpr int kSliderSteps = 1000;

// The check state is set before any connection exists, so the initial value is not written back to
// the model.
SettingsSwitch *makeSwitch(bool checked, const QString &name)
{
    auto *toggle = new SettingsSwitch;
    toggle->setChecked(checked);
    toggle->setAccessibleName(name);
    return toggle;
}

} // namespace

QString SettingsDisplayPane::percentText(double value)
{
    // Turns a fraction into a rounded percentage: 0.456 gives "46 %", and "%%" prints the literal
    // sign.
    return QString::asprintf("%.0f %%", value * 100.0);
}

SettingsDisplayPane::SettingsDisplayPane(SettingsModel *model,
                                         const std::function<QWidget *(QWidget *parent)> &runnerCardFactory,
                                         QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_remoteBranches(makeSwitch(model->state().showRemoteBranches, tr("Show remote branches")))
    , m_tags(makeSwitch(model->state().showTags, tr("Show tags")))
    , m_issues(makeSwitch(model->state().showIssues, tr("Show GitHub issues")))
    , m_keepAwake(makeSwitch(model->state().keepAwakeOnLaunch, tr("Start with Keep Awake enabled")))
    , m_scanInterval(new QComboBox)
    , m_appMode(new QButtonGroup(this))
{
    // A reference into the model state, read here only for the initial values.
    const SettingsViewState &state = m_model->state();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);

    auto *visibility = new SettingsCard(tr("Visibility"), tr("Control what is shown in repository details"));
    visibility->addContent(SettingsRow::inset(new SettingsRow(
        tr("Show remote branches"), tr("Display non-default remote branches"), m_remoteBranches)));
    visibility->addContent(SettingsRow::divider());
    visibility->addContent(
        SettingsRow::inset(new SettingsRow(tr("Show tags"), tr("Display repository tags section"), m_tags)));
    visibility->addContent(SettingsRow::divider());
    visibility->addContent(SettingsRow::inset(new SettingsRow(
        tr("Show GitHub issues"), tr("Display open issues from GitHub (requires gh CLI)"), m_issues)));
    layout->addWidget(visibility);
    // Each switch is wired directly to its model setter, so every toggle is written at once.
    connect(m_remoteBranches, &SettingsSwitch::toggled, m_model, &SettingsModel::setShowRemoteBranches);
    connect(m_tags, &SettingsSwitch::toggled, m_model, &SettingsModel::setShowTags);
    connect(m_issues, &SettingsSwitch::toggled, m_model, &SettingsModel::setShowIssues);

    auto *autoScan = new SettingsCard(tr("Auto Scan"), tr("Background refresh interval"));
    m_scanInterval->setObjectName(QStringLiteral("scanIntervalPicker"));
    m_scanInterval->setFixedWidth(140);
    // The item data is minutes, and 0 stands for Off.
    const QList<QPair<QString, qint64>> intervals {
        { tr("Off"), 0 }, { tr("5 min"), 5 }, { tr("15 min"), 15 }, { tr("30 min"), 30 }, { tr("60 min"), 60 }
    };
    for (const auto &[text, minutes] : intervals)
        m_scanInterval->addItem(text, minutes);
    // A hand-edited value that is none of the entries selects none.
    m_scanInterval->setCurrentIndex(m_scanInterval->findData(state.scanIntervalMinutes));
    // activated fires only for a user choice, so the setCurrentIndex call above does not write
    // back to the model.
    connect(m_scanInterval, &QComboBox::activated, this, [this](int index) {
        m_model->setScanIntervalMinutes(m_scanInterval->itemData(index).toLongLong());
    });
    autoScan->addContent(SettingsRow::inset(new SettingsRow(
        tr("Scan interval"), tr("How often repositories are refreshed automatically"), m_scanInterval)));
    layout->addWidget(autoScan);

    auto *appModeCard = new SettingsCard(tr("Application Mode"), tr("Choose how the app runs after restart"));
    auto *segments = new QWidget;
    segments->setObjectName(QStringLiteral("appModePicker"));
    segments->setFixedWidth(260);
    // The look of the main window's filter pickers: a faint pill holding the segments, the
    // chosen one lit and in white, the others bare and grey.
    segments->setAttribute(Qt::WA_StyledBackground);
    // %1 is the secondary label colour as ARGB hex and %2 is the palette highlight used for the
    // focus border.
    segments->setStyleSheet(
        QStringLiteral(
            "#appModePicker { background: rgba(255, 255, 255, 14); border: 1px solid rgba(255, 255, "
            "255, 19); border-radius: 6px; }"
            "#appModePicker QPushButton { background: transparent; border: 1px solid transparent; "
            "border-radius: 5px; color: %1; min-height: 20px; padding: 0 8px; }"
            "#appModePicker QPushButton:hover { background: rgba(255, 255, 255, 22); }"
            "#appModePicker QPushButton:checked { background: rgba(255, 255, 255, 41); color: white; }"
            "#appModePicker QPushButton:focus { border-color: %2; }")
            .arg(StatusColors::secondaryLabel().name(QColor::HexArgb),
                 palette().color(QPalette::Highlight).name()));
    auto *segmentLayout = new QHBoxLayout(segments);
    segmentLayout->setContentsMargins(2, 2, 2, 2);
    segmentLayout->setSpacing(2);
    // Each segment's button id is the enum value, and idClicked turns the id back into the mode.
    const QList<QPair<QString, AppConfiguration::AppMode>> modes {
        { tr("Tray Only"), AppConfiguration::AppMode::MenuBarOnly },
        { tr("Regular App"), AppConfiguration::AppMode::Regular },
    };
    // Exclusive, so checking one segment unchecks the other.
    m_appMode->setExclusive(true);
    for (const auto &[text, mode] : modes) {
        auto *segment = new QPushButton(text);
        segment->setFont(SettingsText::font(12, QFont::DemiBold));
        // Reached with Tab; a click does not leave a focus frame on the segment.
        segment->setFocusPolicy(Qt::TabFocus);
        segment->setCheckable(true);
        // A stored mode matching neither entry leaves both segments unchecked.
        segment->setChecked(state.appMode == mode);
        segmentLayout->addWidget(segment, 1);
        m_appMode->addButton(segment, int(mode));
    }
    connect(m_appMode, &QButtonGroup::idClicked, this, [this](int id) {
        // Clicking the chosen segment again changes nothing.
        if (AppConfiguration::AppMode(id) != m_model->state().appMode)
            m_model->setAppMode(AppConfiguration::AppMode(id));
    });
    appModeCard->addContent(SettingsRow::inset(
        new SettingsRow(tr("Startup mode"), tr("Tray only or regular window app"), segments)));
    auto *note = new QWidget;
    auto *noteLayout = new QHBoxLayout(note);
    noteLayout->setContentsMargins(14, 0, 14, 12);
    noteLayout->addWidget(
        new SymbolGlyph(QStringLiteral("info.circle"), 12, StatusColors::secondaryLabel(), QSize(14, 14)));
    noteLayout->addWidget(
        SettingsText::label(tr("Restart required to apply app mode changes."), SettingsText::font(12), true),
        1);
    appModeCard->addContent(note);
    layout->addWidget(appModeCard);

    auto *system = new SettingsCard(tr("System"), tr("Control system-level app behavior"));
    system->addContent(SettingsRow::inset(new SettingsRow(
        tr("Start with Keep Awake enabled"),
        tr("Keep the computer awake through systemd-inhibit when Quorvane launches"), m_keepAwake)));
    connect(m_keepAwake, &SettingsSwitch::toggled, m_model, &SettingsModel::setKeepAwakeOnLaunch);
    layout->addWidget(system);

    // Each section receives its own member pointers, which the helper fills.
    layout->addWidget(backdropOpacitySection(
        tr("Window Background"),
        tr("Dark tint over the regular app window. Lower lets more of the desktop show through where the "
           "desktop composites windows."),
        state.appBackdropOpacity, [this](double value) { m_model->setAppBackdropOpacity(value); },
        &m_appBackdrop, &m_appBackdropLabel));
    layout->addWidget(backdropOpacitySection(
        tr("Tray Popup Background"),
        tr("Dark tint over the tray popup. Lower lets more of the desktop show through where the "
           "desktop composites windows."),
        state.popoverBackdropOpacity, [this](double value) { m_model->setPopoverBackdropOpacity(value); },
        &m_popoverBackdrop, &m_popoverBackdropLabel));

    // The runner card keeps its own settings; this pane only places it last.
    if (runnerCardFactory) {
        // The factory gets this pane as the parent. A null result adds nothing and leaves
        // m_runnerCard null.
        m_runnerCard = runnerCardFactory(this);
        if (m_runnerCard)
            layout->addWidget(m_runnerCard);
    }
}

QWidget *SettingsDisplayPane::backdropOpacitySection(const QString &title, const QString &subtitle,
                                                     double value, const std::function<void(double)> &write,
                                                     QSlider **slider, QLabel **label)
{
    auto *card = new SettingsCard(title, subtitle);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(6);
    // The slider position is the value clamped to 0…1 in thousandths, rounded: 0.4567 gives 457.
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    *slider = new QSlider(Qt::Horizontal);
    (*slider)->setRange(0, kSliderSteps);
    (*slider)->setValue(int(std::lround(std::clamp(value, 0.0, 1.0) * kSliderSteps)));
    *label = SettingsText::label(percentText(value), CardFont::monospaced(12), true);
    (*label)->setFixedWidth(56);
    (*label)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(*slider, 1);
    row->addWidget(*label);
    column->addLayout(row);
    card->addContent(content);
    // Every value reported while dragging is written and saved.
    QLabel *valueLabel = *label;
    connect(*slider, &QSlider::valueChanged, this, [valueLabel, write](int position) {
        // A position of 250 gives 0.25, which is written to the model and shown as "25 %".
        const double opacity = double(position) / kSliderSteps;
        write(opacity);
        valueLabel->setText(percentText(opacity));
    });
    return card;
}
