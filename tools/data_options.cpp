// Reading the data subcommands' options: the delimiter, decimal mark and
// header asked for, and a model file with the notice an old one needs.
#include "data_options.h"

#include <ostream>

#include "brelvik/fitting/model_file.h"

namespace brelvik::commands {

fitting::Model LoadedModel(const std::string& path, std::ostream& err)
{
    fitting::Model model = fitting::LoadModel(path);
    if (model.undigested) {
        err << "brelvik-trainer: " << path
            << ": written before model files carried a digest, so it is read without the check that it is as "
               "written\n";
    }
    return model;
}

char Delimiter(const DataCommands& commands)
{
    return commands.delimiter.empty() ? '\0' : commands.delimiter == "tab" ? '\t' : commands.delimiter.front();
}

char Decimal(const DataCommands& commands)
{
    return commands.decimal.empty() ? '\0' : commands.decimal.front();
}

fitting::HeaderMode Header(const DataCommands& commands)
{
    return commands.header     ? fitting::HeaderMode::Present
           : commands.noHeader ? fitting::HeaderMode::Absent
                               : fitting::HeaderMode::Detect;
}

}  // namespace brelvik::commands
