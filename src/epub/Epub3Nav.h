#pragma once
// What an EPUB 3 package gives where the EPUB 2 rules find nothing: the cover image that the
// manifest marks as such (properties="cover-image"), and the table of contents of the navigation
// document (the manifest item with properties="nav", its <nav epub:type="toc">). Books made for
// EPUB 3 alone often have neither a cover meta nor an NCX.

#include "epub/TToc.h"

#include <QList>
#include <QString>

// In the package document loaded in XmlDoc(): the href of the first manifest item whose
// properties hold the token, as written; empty when there is none.
QString GetManifestItemWithProperty(const QString& token);

// In the navigation document loaded in XmlDoc(): every link of the first nav element whose
// epub:type holds "toc", in document order, with its text (the text of everything inside the
// link, spaces gathered) and its href as written.
QList<TToc> GetNavToc();
