// The published schemas bound every stored value as import does: a number
// by what its bytes hold, a text by its field's room (in characters of the
// code page, one byte each), a stored letter to one character, a header
// string to its slot; so that a JSON file its schema accepts is one import
// can take as far as sizes go.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <string>

#include "formats/directory.hpp"
#include "formats/phone_book.hpp"

namespace vantel2lumaro {
namespace {

using Json = nlohmann::json;

Json schema_of(const std::string& kind) {
    std::ifstream in(std::string(DOCS_DIR) + "/schema/" + kind + ".schema.json");
    return Json::parse(in);
}

long long most_of(std::size_t bytes) {
    return bytes >= 4 ? 0xFFFFFFFFLL : (1LL << (8 * bytes)) - 1;
}

// What the schema says of one field, against what import takes.
void expect_bound(const Json& properties, std::string_view key, bool text, long long bound) {
    SCOPED_TRACE(std::string(key));
    ASSERT_TRUE(properties.contains(std::string(key)));
    const Json& field = properties.at(std::string(key));
    if (text) {
        EXPECT_EQ(field.value("maxLength", -1LL), bound);
    } else {
        EXPECT_EQ(field.value("minimum", -1LL), 0);
        EXPECT_EQ(field.value("maximum", -1LL), bound);
    }
}

TEST(Schemas, BoundEveryStoredValueAsImportDoes) {
    for (const auto& [kind, version] :
         {std::pair{"dir20", EntryVersion::v2_0}, std::pair{"dir11", EntryVersion::v1_1b}}) {
        SCOPED_TRACE(kind);
        const Json schema = schema_of(kind);
        const Json& properties = schema.at("$defs").at("entry").at("properties");
        for (const SourceField& field : source_fields) {
            if (field.only_2_0 && version != EntryVersion::v2_0) continue;
            const bool text = field.value == SourceValue::text;
            expect_bound(properties, field.name, text, text ? static_cast<long long>(field.size) : most_of(field.size));
        }
        const Json& header = schema.at("$defs").at("header_strings");
        EXPECT_EQ(header.value("minItems", 0), static_cast<int>(header_slot_count));
        EXPECT_EQ(header.value("maxItems", 0), static_cast<int>(header_slot_count));
        EXPECT_EQ(header.at("items").value("maxLength", -1LL), static_cast<long long>(header_slot_width));
    }
    for (const auto& [kind, layout] :
         {std::pair{"book-a", PhoneBookLayout::a}, std::pair{"book-b", PhoneBookLayout::b}}) {
        SCOPED_TRACE(kind);
        const Json schema = schema_of(kind);
        const Json& properties = schema.at("$defs").at("entry").at("properties");
        for (const BookField& field : book_fields(layout)) {
            if (field.name == "entry_number") continue;  // its place, not read
            switch (field.value) {
                case BookValue::text:
                    expect_bound(properties, field.name, true, static_cast<long long>(field.room()));
                    break;
                case BookValue::character:
                    expect_bound(properties, field.name, true, 1);
                    break;
                case BookValue::number:
                    expect_bound(properties, field.name, false, most_of(field.size));
                    break;
            }
        }
    }
}

}  // namespace
}  // namespace vantel2lumaro
