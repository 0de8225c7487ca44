/*
 * Builds the webhook bridge settings card and keeps its widgets and the model's view state in
 * step. The constructor lays out the switch, the URL and token fields, the error line and the
 * buttons, fills them once through refresh, and only then connects them. The switch and every
 * keystroke write straight into the model. Save and Clear call the model's credential actions and
 * then call refresh, so the widgets show whatever state those actions left behind.
 */
#include "views/settings/SettingsBridgePane.h"

#include "views/common/CardFont.h"
#include "views/common/OutsideText.h"
#include "views/common/SettingsSwitch.h"
#include "views/settings/SettingsCard.h"
#include "views/settings/SettingsModel.h"
#include "views/settings/SettingsRow.h"
#include "views/settings/SettingsText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Only a hint: the field stays empty until the user types an endpoint.
const QString kDefaultBridgeEndpoint = QStringLiteral("https://bridge.example.com/events");

} // namespace

// Widgets are created without a parent; adding them to the layouts below reparents them to this
// pane. The validation label starts empty and refresh fills it.
SettingsBridgePane::SettingsBridgePane(SettingsModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_enable(new SettingsSwitch)
    , m_url(new QLineEdit)
    , m_validation(SettingsText::label(QString(), SettingsText::font(11)))
    , m_token(new QLineEdit)
    , m_save(new QPushButton(tr("Save Bridge Credentials")))
    , m_clear(new QPushButton(tr("Clear")))
    , m_storedNote(SettingsText::label(tr("Token stored in keyring"), SettingsText::font(11), true))
{
    auto *card
        = new SettingsCard(tr("Webhook Bridge"),
                           tr("Receive signed GitHub issue and pull request events through the VPS bridge"));

    m_enable->setObjectName(QStringLiteral("bridgeSwitch"));
    m_enable->setAccessibleName(tr("Enable bridge"));
    card->addContent(SettingsRow::inset(new SettingsRow(
        tr("Enable bridge"), tr("Connect to the configured SSE endpoint and refresh changed repositories"),
        m_enable)));
    card->addContent(SettingsRow::divider());

    auto *credentials = new QWidget;
    auto *block = new QVBoxLayout(credentials);
    block->setContentsMargins(14, 14, 14, 14);
    block->setSpacing(10);
    // Each field under its label; the error line below both fields.
    const auto addLabelled = [block](const QString &text, QLineEdit *field) {
        auto *column = new QVBoxLayout;
        column->setSpacing(4);
        QLabel *label = SettingsText::label(text, SettingsText::font(12, QFont::Medium));
        label->setBuddy(field);
        column->addWidget(label);
        column->addWidget(field);
        block->addLayout(column);
    };
    m_url->setObjectName(QStringLiteral("bridgeUrlField"));
    m_url->setAccessibleName(tr("Bridge URL"));
    // Placeholder text only; it is never copied into the state or saved.
    m_url->setPlaceholderText(kDefaultBridgeEndpoint);
    m_url->setFont(CardFont::monospaced(12));
    addLabelled(tr("Bridge URL"), m_url);
    m_token->setObjectName(QStringLiteral("bridgeTokenField"));
    m_token->setAccessibleName(tr("Bridge token"));
    // Password echo hides the typed token on screen.
    m_token->setEchoMode(QLineEdit::Password);
    m_token->setFont(CardFont::monospaced(12));
    addLabelled(tr("Bridge token"), m_token);
    m_validation->setObjectName(QStringLiteral("bridgeValidationLabel"));
    m_validation->setWordWrap(true);
    // It may carry the keyring's own words.
    m_validation->setTextFormat(Qt::PlainText);
    // Copies this label's palette and overrides only WindowText, so no other widget turns red.
    QPalette red = m_validation->palette();
    red.setColor(QPalette::WindowText, QColor(0xff, 0x45, 0x3a));
    m_validation->setPalette(red);
    block->addWidget(m_validation);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(m_save);
    buttons->addWidget(m_clear);
    m_storedNote->setObjectName(QStringLiteral("storedTokenNote"));
    buttons->addWidget(m_storedNote);
    buttons->addStretch(1);
    block->addLayout(buttons);
    card->addContent(credentials);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card);

    // Runs before the connections are made, so the setText and setChecked calls inside refresh do
    // not reach the lambdas below.
    refresh();
    connect(m_enable, &SettingsSwitch::toggled, this,
            [this](bool enabled) { m_model->setBridgeMonitoringEnabled(enabled); });
    // Typed text goes into the state at once; neither field does anything on Return.
    connect(m_url, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_model->state().gitHubBridgeURLText = text;
        // Save is enabled only when the trimmed URL is non-empty, so "   " keeps it disabled; an
        // empty token does not disable it.
        m_save->setEnabled(!text.trimmed().isEmpty());
    });
    connect(m_token, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_model->state().gitHubBridgeTokenText = text; });
    connect(m_save, &QPushButton::clicked, this, [this] {
        // The refresh afterwards picks up the validation message, the stored-token flag and any
        // field text the model changed.
        m_model->saveGitHubBridgeCredentials();
        refresh();
    });
    connect(m_clear, &QPushButton::clicked, this, [this] {
        m_model->clearGitHubBridgeCredentials();
        refresh();
    });
}

// Re-reads every shown field from the model state; called at construction and after each Save or
// Clear.
void SettingsBridgePane::refresh()
{
    const SettingsViewState &state = m_model->state();
    {
        // The blocker stops setChecked from emitting toggled, which would otherwise write the same
        // value back through setBridgeMonitoringEnabled.
        const QSignalBlocker blocker(m_enable);
        m_enable->setChecked(state.gitHubBridgeMonitoringEnabled);
    }
    // Setting the texts writes the same values back into the state.
    if (m_url->text() != state.gitHubBridgeURLText)
        m_url->setText(state.gitHubBridgeURLText);
    // Only a field whose text differs is set, so a field that already matches is left exactly as
    // the user has it.
    if (m_token->text() != state.gitHubBridgeTokenText)
        m_token->setText(state.gitHubBridgeTokenText);
    // The token text itself is not filled from the keyring. Only the placeholder tells whether a
    // token is stored.
    m_token->setPlaceholderText(state.gitHubBridgeHasStoredToken ? tr("Stored token unchanged")
                                                                 : tr("Bridge client token"));
    m_validation->setText(OutsideText::shown(state.gitHubBridgeValidationMessage));
    // The error line takes up no space when there is no message.
    m_validation->setVisible(!state.gitHubBridgeValidationMessage.isEmpty());
    // Applies the same rule as the URL handler, so the button matches the state after Save or
    // Clear changes it.
    m_save->setEnabled(!state.gitHubBridgeURLText.trimmed().isEmpty());
    m_storedNote->setVisible(state.gitHubBridgeHasStoredToken);
}
