// Writing a model file (docs/file-formats.md, "The model file"): the model's
// lines, then the network kept and, while a fit could go on, the last
// epoch's network, and last the digest of all that (model_digest.h).
// Numbers are written in their shortest exact form (NumberText), so that a
// model read back is the one written, bit for bit, and writing it again
// gives the same bytes, which the digest is made of.

#include "brelvik/fitting/model_file.h"

#include <ostream>

#include "brelvik/number_text.h"
#include "brelvik/storage.h"
#include "model_digest.h"

namespace brelvik::fitting {
namespace {

// A name on one line: a backslash, a line feed and a carriage return as
// "\\\\", "\\n" and "\\r" (ModelLines::Name in model_reader.cpp reads them back).
std::string Escaped(const std::string& name)
{
    std::string text;
    for (const char c : name) {
        switch (c) {
        case '\\':
            text += "\\\\";
            break;
        case '\n':
            text += "\\n";
            break;
        case '\r':
            text += "\\r";
            break;
        default:
            text += c;
        }
    }
    return text;
}

// A column's line, its values' lines after it for a category or the class.
void WriteColumn(std::ostream& out, const ModelColumn& column)
{
    switch (column.kind) {
    case ColumnKind::Number:
        out << "number " << NumberText(column.scales[0].offset) << ' ' << NumberText(column.scales[0].spread) << ' '
            << int(column.indicator);
        break;
    case ColumnKind::Date:
        out << "date " << NumberText(column.origin);
        for (const Scale& scale : column.scales) {
            out << ' ' << NumberText(scale.offset) << ' ' << NumberText(scale.spread);
        }
        out << ' ' << int(column.indicator);
        break;
    case ColumnKind::Category:
        out << "category " << column.values.size();
        break;
    case ColumnKind::Ignored:
        out << "ignored";
        break;
    case ColumnKind::Class:
        out << "class " << column.values.size();
        break;
    case ColumnKind::Target:
        if (column.knots.empty()) {
            out << "target " << NumberText(column.scales[0].offset) << ' ' << NumberText(column.scales[0].spread);
        } else {
            out << "target-map " << column.knots.values.size();
            for (std::size_t n = 0; n < column.knots.values.size(); ++n) {
                out << ' ' << NumberText(column.knots.values[n]) << ' ' << NumberText(column.knots.outputs[n]);
            }
        }
        break;
    }
    out << ' ' << Escaped(column.name) << '\n';
    // How the column's dates of numbers put the day and the month, where it has them.
    if (column.kind == ColumnKind::Date && column.order != DayOrder::Unknown) {
        out << "date-order " << (column.order == DayOrder::DayFirst ? "day-first" : "month-first") << '\n';
    }
    if (column.kind == ColumnKind::Category || column.kind == ColumnKind::Class) {
        for (const std::string& value : column.values) {
            out << "value " << Escaped(value) << '\n';
        }
    }
}

}  // namespace

namespace detail {

void WriteContent(std::ostream& out, const Model& model)
{
    out << "brelvik-model 3\n"
        << "variant " << (model.options.useDouble ? "double" : "extended") << '\n'
        << "read " << int(static_cast<unsigned char>(model.delimiter)) << ' '
        << int(static_cast<unsigned char>(model.decimal)) << ' ' << int(model.header) << '\n';
    for (const ModelColumn& column : model.columns) {
        WriteColumn(out, column);
    }
    const FitOptions& options = model.options;
    // The hidden units and the rate are the network's own: stated there alone.
    out << "epochs " << options.epochs << '\n'
        << "seed " << options.seed << '\n'
        << "validation " << NumberText(options.validation) << '\n'
        << "patience " << options.patience << '\n'
        << (options.relativeTolerance ? "relative-tolerance " : "tolerance ") << NumberText(options.tolerance) << '\n'
        << "trained " << model.trained << '\n'
        << "random-state " << model.randomState << '\n'
        << "since-best " << model.sinceBest << '\n'
        << "since-progress " << model.sinceProgress << '\n';
    if (model.temperature > 0.0) {
        out << "temperature " << NumberText(model.temperature) << '\n';
    }
    if (model.last) {
        out << "last-state " << model.lastState << '\n';
    }
    std::visit([&out](const auto& net) { SaveNetwork(out, net); }, model.network);
    // The last epoch's network, where a resumed fit goes on from it.
    if (model.last) {
        std::visit([&out](const auto& net) { SaveNetwork(out, net); }, *model.last);
    }
}

}  // namespace detail

void SaveModel(std::ostream& out, const Model& model)
{
    if (out.rdbuf() == nullptr) {
        out.setstate(std::ios::badbit);
        return;
    }
    detail::DigestBuffer buffer(out.rdbuf());
    std::ostream content(&buffer);
    detail::WriteContent(content, model);
    if (!content || buffer.Failed()) {
        out.setstate(std::ios::badbit);
        return;
    }
    out << detail::DigestLine(buffer.Digest());
}

}  // namespace brelvik::fitting
