#pragma once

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
