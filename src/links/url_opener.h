#pragma once

#include <QString>
#include <functional>

// Hands an address to whatever opens it; tests replace the desktop's browser with a recorder.
using UrlOpener = std::function<void(const QString &address)>;

// Opens the address without waiting for the page; success or failure is not reported.
void openUrl(const QString &address);

// Replaces the opener for the rest of the run; an empty one puts the desktop's browser back.
void setUrlOpener(UrlOpener opener);
