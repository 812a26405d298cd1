#pragma once

// Qt's own dialogs and standard buttons (the save dialogs, 确定, 取消) in Simplified Chinese like the rest
// of the interface, in every locale. False when the translations are not installed: Qt's English shows.
bool installQtTranslations();
