#pragma once
// Builders of the home page, the two tool unlock pages, the message box, the rating prompt, the rate menu,
// the text popup and the settings popup: each adds one page object under the interface root (see
// InterfaceBuild).

namespace engine {
class Transform;
}

void BuildHomePage(engine::Transform* root);            // UIHome: map, level dots, skin and vibration buttons
void BuildShowUnlockToolPage(engine::Transform* root);  // UIShowUnlockTool: one node per tool, tap hint
void BuildUnlockToolsPage(engine::Transform* root);     // UIUnlockTools: meter toward the next tool
void BuildMessageBoxPage(engine::Transform* root);      // UITavMessageBox: title, message, three answers
void BuildRatePopupPage(engine::Transform* root);       // UITavRatePopup: question bar and rating bar
void BuildRateMenuPage(engine::Transform* root);        // UITavRateMenu: rate, back and main-menu buttons
void BuildTextPopupPage(engine::Transform* root);       // UITextPopupMenu: notice, "GotItButton", crown rule
void BuildSettingsPage(engine::Transform* root);        // UISettings: sound and vibration switches, quit
