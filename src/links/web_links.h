#pragma once

#include <QString>
#include <QStringView>

// The maker's site and donation page are fixed when the program is built; every address below is
// composed from them as plain text, nothing escaped, so the browser gets exactly what was joined.

// Scheme and host of the maker's site, without a trailing slash.
QString siteBase();
// Complete address of the donation page.
QString donationPage();

// The overloads taking a base compose from any site; the others use the built-in one.
QString updatePageAddress(QStringView base, QStringView productKey, QStringView version);
QString updatePageAddress(QStringView productKey, QStringView version);

QString onlineEditionAddress(QStringView base, QStringView productKey, QStringView version);
QString onlineEditionAddress(QStringView productKey, QStringView version);

QString handicraftsAddress(QStringView base);
QString handicraftsAddress();

QString donationAddress();

// The site's host as people read it: the base without its scheme (a port, if given, stays).
QString siteHost(QStringView base);
QString siteHost();
