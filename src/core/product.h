#pragma once

#include "core/version.h"

#include <QString>

// The product's display title (the application title and the start of the window caption) and its
// identifier in the query of the update and online-edition links.
inline QString productTitle()
{
    return QStringLiteral("Quillory");
}

inline QString productKey()
{
    return QStringLiteral("quillory");
}

// The version the caption shows and the update and online-edition links send.
inline QString productVersion()
{
    return QStringLiteral(QUILLORY_PRODUCT_VERSION);
}
