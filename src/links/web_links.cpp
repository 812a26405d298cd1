/*
 * Builds the site's addresses by joining a base, a fixed path and the caller's values; the
 * overloads without a base pass in the one compiled in.
 */
#include "web_links.h"

#include <initializer_list>

#ifndef QUILLORY_SITE_BASE
#error "QUILLORY_SITE_BASE must come from the build"
#endif
#ifndef QUILLORY_DONATION_PAGE
#error "QUILLORY_DONATION_PAGE must come from the build"
#endif

namespace {

QString joined(std::initializer_list<QStringView> parts)
{
    QString text;
    for (QStringView part : parts)
        text += part;
    return text;
}

} // namespace

QString siteBase()
{
    // QStringLiteral needs the macro to expand to a quoted string literal.
    return QStringLiteral(QUILLORY_SITE_BASE);
}

QString donationPage()
{
    return QStringLiteral(QUILLORY_DONATION_PAGE);
}

QString updatePageAddress(QStringView base, QStringView productKey, QStringView version)
{
    // The path brings its own slash, so the base must not end in one. Key and version follow each
    // other without a separator: "AB" and "12" give "AB12".
    return joined({base, u"/?qq=", productKey, version});
}

QString updatePageAddress(QStringView productKey, QStringView version)
{
    return updatePageAddress(siteBase(), productKey, version);
}

QString onlineEditionAddress(QStringView base, QStringView productKey, QStringView version)
{
    return joined({base, u"/Data/Quillory/?qq=", productKey, version});
}

QString onlineEditionAddress(QStringView productKey, QStringView version)
{
    return onlineEditionAddress(siteBase(), productKey, version);
}

QString handicraftsAddress(QStringView base)
{
    return joined({base, u"/Links/Go.asp?ID=MjE"});
}

QString handicraftsAddress()
{
    return handicraftsAddress(siteBase());
}

QString donationAddress()
{
    return donationPage();
}

QString siteHost(QStringView base)
{
    const qsizetype schemeEnd = base.indexOf(u"://");
    if (schemeEnd >= 0)
        base = base.sliced(schemeEnd + 3);
    const qsizetype pathStart = base.indexOf(u'/');
    return (pathStart >= 0 ? base.first(pathStart) : base).toString();
}

QString siteHost()
{
    return siteHost(siteBase());
}
