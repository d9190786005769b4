/*
 * Keeps a list of the export filters that exist now, in a function-local static vector: the
 * constructor appends, the destructor erases, and registered() returns the list in creation order.
 */
#include "ExportFilter.h"

#include <algorithm>

namespace report {

namespace {
std::vector<ExportFilter*>& filters()
{
    static std::vector<ExportFilter*> f;
    return f;
}
} // namespace

ExportFilter::ExportFilter(QString description, QString extension, QObject* parent)
    : QObject(parent), m_description(std::move(description)), m_extension(std::move(extension))
{
    filters().push_back(this);
}

ExportFilter::~ExportFilter()
{
    std::erase(filters(), this);
}

const std::vector<ExportFilter*>& ExportFilter::registered()
{
    return filters();
}

} // namespace report
