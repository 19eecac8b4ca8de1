/*
 * Checks the virtual-mic settings section against canned engine status answers. Each row of a
 * parameterised table becomes a status JSON body; the section is built on the client, a status
 * fetch is awaited, and the state text, its colour and the install button's label and accessible
 * name are compared with the row. Two separate tests cover a failed status read and the install
 * press. The press sends one install request, and the status read that follows shows the waiting
 * state.
 */
#include "MenuTesting.h"
#include "support/FindChild.h"

#include "kit/LW.h"
#include "kit/LWPlainButton.h"
#include "kit/LWText.h"
#include "menus/VirtualMicSetting.h"

#include <optional>

namespace {

// The section's children, found by name; the button counts only while it is not hidden.
LWText* stateView(const VirtualMicSetting& view)
{
    return child<LWText>(&view, "virtualMicState");
}
LWPlainButton* installButton(const VirtualMicSetting& view)
{
    LWPlainButton* button = child<LWPlainButton>(&view, "virtualMicInstall");
    // A button that exists but is hidden counts as absent, so tests can expect nullptr whether the
    // view removed the button or only hid it.
    return button && !button->isHidden() ? button : nullptr;
}

struct MicCase {
    const char* name;
    std::optional<const char*> driver;  // none: the status has no virtual_mic part
    bool active;
    bool installing;
    const char* stateText;
    // Verb the button label starts with, e.g. "Update" expects "Update driver" and "Update the
    // virtual mic driver"; none means no visible button is expected.
    std::optional<const char*> button;
    // True when the state text is expected in LW::copperBright, false for LW::textTertiary.
    bool accent;
};

// Reason for each row in its name.
const MicCase kCases[] = {
    {"missing_offers_install", "missing", false, false, "Off", "Install", false},
    {"outdated_offers_update", "outdated", false, false, "Update needed", "Update", false},
    {"outdated_but_active_is_accent", "outdated", true, false, "Update needed", "Update", true},
    {"installing_hides_button_even_when_outdated", "outdated", false, true, "Waiting for your password", std::nullopt,
     false},
    {"current_inactive_is_installed", "current", false, false, "Installed", std::nullopt, false},
    {"current_active_is_on_in_accent", "current", true, false, "On", std::nullopt, true},
    {"driver_compared_case_sensitively", "Current", false, false, "Off", std::nullopt, false},
    {"empty_driver_is_off_without_button", "", false, false, "Off", std::nullopt, false},
    {"no_virtual_mic_part_is_unavailable", std::nullopt, true, false, "Unavailable", std::nullopt, false},
};

// Parameterised fixture: each kCases row becomes one instance of the test below, named by the
// row's name field.
class VirtualMicSettingCases : public MenuTest, public ::testing::WithParamInterface<MicCase> {};

// Builds the compact JSON body returned for GET /status: a fixed running status plus a virtual_mic
// object only when the row has a driver. So in "no_virtual_mic_part_is_unavailable" the
// active=true is never sent.
QByteArray statusWith(const MicCase& c)
{
    QJsonObject status{
        {"running", true},    {"status", "Running"},         {"sample_rate", 48000}, {"buffer_size", 256},
        {"recording", false}, {"monitor_mic", false},        {"monitor_gain_db", 0}, {"has_mic", true},
        {"tempo_bpm", 120},   {"retrospective_seconds", 60}, {"output_device", ""},  {"version", "1"}};
    if (c.driver)
        status["virtual_mic"] = QJsonObject{{"driver", *c.driver}, {"active", c.active}, {"installing", c.installing}};
    return QJsonDocument(status).toJson(QJsonDocument::Compact);
}

TEST_P(VirtualMicSettingCases, DrawsStateAndButton)
{
    const MicCase& c = GetParam();
    // Registered before the view is built and the fetch runs, so the first status read already
    // gets this row's body.
    engine.answer("/status", 200, statusWith(c), "GET");
    VirtualMicSetting view(client);
    await(client.fetchStatus());
    // Guards that the body became a status; otherwise the checks below would exercise the
    // no-status path instead.
    ASSERT_TRUE(client.status().has_value());

    EXPECT_EQ(stateView(view)->text(), QString::fromUtf8(c.stateText));
    EXPECT_EQ(stateView(view)->color(), c.accent ? LW::copperBright : LW::textTertiary);
    if (c.button) {
        ASSERT_NE(installButton(view), nullptr);
        auto* label = qobject_cast<LWText*>(installButton(view)->label());
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QString::fromUtf8(*c.button) + " driver");
        EXPECT_EQ(installButton(view)->accessibleName(), QString::fromUtf8(*c.button) + " the virtual mic driver");
    } else {
        EXPECT_EQ(installButton(view), nullptr);
    }
}

// Names each generated test after its row, e.g. DrawsStateAndButton/missing_offers_install, so row
// names must stay unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Drivers, VirtualMicSettingCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

using VirtualMicSettingTest = MenuTest;

TEST_F(VirtualMicSettingTest, NoStatusIsUnavailableWithoutButton)
{
    // A 500 answer leaves the client with no status, which must read "Unavailable" in the tertiary
    // colour with no button.
    engine.answer("/status", 500, "down", "GET");
    VirtualMicSetting view(client);
    await(client.fetchStatus());
    ASSERT_FALSE(client.status().has_value());
    EXPECT_EQ(stateView(view)->text(), "Unavailable");
    EXPECT_EQ(stateView(view)->color(), LW::textTertiary);
    EXPECT_EQ(installButton(view), nullptr);
}

TEST_F(VirtualMicSettingTest, InstallSendsRequestAndShowsTheWaitingState)
{
    VirtualMicSetting view(client);
    view.show();
    await(client.fetchStatus());
    // No /status answer is set here, so the test relies on the default status leaving an install
    // button visible.
    ASSERT_NE(installButton(view), nullptr);
    click(installButton(view));
    ASSERT_TRUE(waitForRequests("/virtual-mic/install"));
    // The status read that follows shows the engine waiting for the password.
    ASSERT_TRUE(
        FakeEngine::waitUntil([&] { return stateView(view)->text() == "Waiting for your password"; }, kEventually));
    // Once the waiting state shows, the button is gone, and the count proves the single click sent
    // exactly one install request.
    EXPECT_EQ(installButton(view), nullptr);
    EXPECT_EQ(engine.count("/virtual-mic/install"), 1);
}

}  // namespace
