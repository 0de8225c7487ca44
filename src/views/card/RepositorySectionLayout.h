#pragma once

// The row metrics a card hands unchanged to all of its subsections, so that the rows of every
// subsection line up in the same columns. The main view picks one preset per layout mode.
struct RepositorySectionLayout
{
    double rowLeadingInset = 20;
    double rowChevronSlotWidth = 10;
    double rowPrimaryIconSlotWidth = 7;
    double rowTrailingInset = 4;
    double actionColumnWidth = 22;
    double actionControlHeight = 18;
    double metadataColumnWidth = 190;

    // The list (masonry) mode: 20, 10, 7, 4, 22, 18, 190.
    static constexpr RepositorySectionLayout list() { return { 20, 10, 7, 4, 22, 18, 190 }; }
    // The columns mode: 10, 8, 7, 2, 22, 18, 130.
    static constexpr RepositorySectionLayout columns() { return { 10, 8, 7, 2, 22, 18, 130 }; }

    friend bool operator==(const RepositorySectionLayout &, const RepositorySectionLayout &) = default;
};
