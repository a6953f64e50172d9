#include "mcp/prompts.hpp"

#include <span>
#include <utility>

#include "base/json/writer.hpp"
#include "base/quote_input.hpp"
#include "base/utf8.hpp"

namespace sketvane::mcp::prompts {

namespace {

using json::Object;
using json::Value;

struct McpPromptArgument {
  std::string_view name;
  std::string_view description;
  bool required = false;
  // Used when the argument is not given; none for a required one.
  std::string_view fallback;
};

struct McpPrompt {
  std::string_view name;
  std::string_view title;
  std::string_view description;
  std::span<const McpPromptArgument> arguments;
  std::string_view template_text;
};

// Two line feeds and the paragraph that ends every brief.
constexpr std::string_view kVerify =
    "\n\n" R"~(Verify as you go: after each major step call inspect_document (or get_node on the frame) and check sizes, fills, layout and text; call screenshot at the end and look at it. Fix anything that is off before finishing, then report the ids of the frames you made.)~";

constexpr std::string_view kMobileScreen =
    R"~(Design a {screen} screen for a mobile app in tallowbay UI.

1. run_command frame.create {"preset": "{device}", "x": 0, "y": 0, "name": "{screen}"} and give it a white fill.
2. set_properties on the frame: {"layout": "vertical", "padding": [64, 24, 32, 24], "gap": 16, "sizingV": "fixed"}.
3. Add content with create_node using parent = the frame id: a title (text, fontSize 28, fontStyle Bold), supporting text (fontSize 16, colour #555555), inputs or list rows (frames with layout horizontal, padding 16, cornerRadius 12, stroke #E0E0E0, sizingH fill) and a primary button (frame, layout horizontal, mainAlign center, padding [14,24,14,24], cornerRadius 12, fill {brand_color}, sizingH fill, white Bold text inside).
4. Keep spacing on an 8-point grid and text left-aligned.{verify})~";

constexpr std::string_view kDesignSystem =
    R"~(Set up the "{name}" design system in tallowbay UI.

1. Variables: run_command variable.createCollection {"name": "{name} colours", "modes": ["Light", "Dark"]}, then variable.create for color/bg, color/fg and color/primary with values per mode ({"values": {"Light": …, "Dark": …}}); primary is {primary} in Light.
2. Paint styles: create a swatch rectangle per colour and run style.create {"type": "paint", "name": "{name}/Primary", "from": <id>}; text styles likewise from text layers (Heading 32 Bold, Body 16 Regular, Caption 12).
3. Button component: a frame with auto layout (horizontal, padding [12,20,12,20], cornerRadius 8, mainAlign center) containing a text "Button"; style.apply the primary paint style; component.create on it. Make a secondary variant (duplicate, outline style), then component.combineVariants on both.
4. Bind the button fill to color/primary with variable.bind {"ids": [..], "field": "fill", "variable": <id>} and check both modes by variable.setMode on a frame.
5. list_commands with filter "style" or "variable" shows the exact params.{verify})~";

constexpr std::string_view kLandingPage =
    R"~(Design a landing page for {product} in tallowbay UI.

1. create_node a frame {"type": "frame", "x": 0, "y": 0, "width": {width}, "height": 2400, "name": "Landing", "props": {"fill": "#FFFFFF", "layout": "vertical", "gap": 0}}.
2. Sections are child frames with sizingH fill and their own auto layout: Nav (horizontal, spaceBetween, padding [20,80,20,80]); Hero (vertical, center, padding 120, gap 24: a 64px Bold headline, an 20px subhead, a CTA button filled {accent}); Features (horizontal, gap 32, padding 80: three cards with cornerRadius 16, padding 32, a soft dropShadow effect, title + body text, each sizingH fill); CTA band filled {accent} with white text; Footer (padding 40, small grey text).
3. Use batch to apply repeated styling to several ids in one undo step.
4. Finish with sizingV hug on the page frame so it fits its content.{verify})~";

constexpr std::string_view kPrototypeFlow =
    R"~(Build a clickable prototype in tallowbay UI with these screens, in order: {screens}.

1. If the frames don't exist, create one phone frame per screen (run_command frame.create {"preset": "iPhone 16", …}) side by side 100 units apart, each with a title and a "Next" button (a frame with text inside).
2. For each screen except the last, add an interaction on its button: run_command proto.interaction.add {"id": <button>, "trigger": {"type": "onClick"}, "action": {"type": "navigate", "dest": <next frame>}, "transition": {"type": "{transition}"}, "durationMs": 300}. Add a back button on later screens with {"action": {"type": "back"}}.
3. run_command proto.flow.add {"start": <first frame>, "name": "Main flow"}.
4. Check get_node on each button shows `interactions`, and inspect_document shows the page's `flows`.{verify})~";

constexpr McpPromptArgument kMobileScreenArguments[] = {
    {"screen", R"~(What the screen is, e.g. "login", "settings", "order summary")~", true, {}},
    {"device", R"~(Frame preset (default "iPhone 16"; see run_command frame.presets))~", false, "iPhone 16"},
    {"brand_color", "Primary colour (default #3B5BDB)", false, "#3B5BDB"},
};
constexpr McpPromptArgument kDesignSystemArguments[] = {
    {"name", R"~(Design system name (default "Core"))~", false, "Core"},
    {"primary", "Primary colour (default #3B5BDB)", false, "#3B5BDB"},
};
constexpr McpPromptArgument kLandingPageArguments[] = {
    {"product", "What the page sells", true, {}},
    {"width", "Page width (default 1440)", false, "1440"},
    {"accent", "Accent colour (default #7048E8)", false, "#7048E8"},
};
constexpr McpPromptArgument kPrototypeFlowArguments[] = {
    {"screens", R"~(Comma-separated screen names, in flow order (default "Home, Details, Checkout"))~", false,
     "Home, Details, Checkout"},
    {"transition", "Transition: instant|dissolve|smartAnimate|moveIn|push|slideIn (default smartAnimate)", false,
     "smartAnimate"},
};

// In the order of "prompts/list".
const McpPrompt kPrompts[] = {
    {"mobile_screen", "Design a mobile screen",
     "Build one mobile app screen in a phone frame with auto layout, real text and a clear hierarchy.",
     kMobileScreenArguments, kMobileScreen},
    {"design_system", "Start a design system",
     "Create colour and text styles, Light/Dark colour variables, and a button component with variants.",
     kDesignSystemArguments, kDesignSystem},
    {"landing_page", "Design a landing page",
     "A desktop marketing page: nav, hero, feature grid, call to action and footer, all in auto layout.",
     kLandingPageArguments, kLandingPage},
    {"prototype_flow", "Wire a prototype flow",
     "Connect screens with click interactions, add a flow starting point and check it.", kPrototypeFlowArguments,
     kPrototypeFlow},
};

// Every occurrence of `from`, left to right; the inserted text is not
// searched again.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0;;) {
    const std::size_t hit = text.find(from, at);
    if (hit == std::string_view::npos) {
      out.append(text.substr(at));
      return out;
    }
    out.append(text.substr(at, hit - at));
    out.append(to);
    at = hit + from.size();
  }
}

bool blank(std::string_view text) { return base::utf8::trim_white_space(text).empty(); }

std::string needs(const McpPrompt& prompt, const McpPromptArgument& argument) {
  return "prompt `" + std::string(prompt.name) + "` needs argument `" + std::string(argument.name) + "`";
}

// The text that replaces an argument's placeholder.
std::expected<std::string, std::string> value_of(const McpPrompt& prompt, const McpPromptArgument& argument,
                                                 const Value& arguments) {
  const Value* given = arguments.is_object() ? arguments.find(argument.name) : nullptr;
  if (!given || given->is_null()) {
    if (argument.required) return std::unexpected(needs(prompt, argument));
    return std::string(argument.fallback);
  }
  if (given->is_string()) {
    if (!blank(given->as_string())) return std::string(given->as_string());
    if (argument.required) return std::unexpected(needs(prompt, argument));
    return std::string(argument.fallback);
  }
  if (given->is_number()) return json::to_string(*given);
  return std::unexpected("argument `" + std::string(argument.name) + "` must be a string");
}

}  // namespace

Value list() {
  json::Array prompts;
  for (const McpPrompt& prompt : kPrompts) {
    json::Array arguments;
    for (const McpPromptArgument& argument : prompt.arguments) {
      arguments.emplace_back(Object{{"description", Value(argument.description)},
                                    {"name", Value(argument.name)},
                                    {"required", Value(argument.required)}});
    }
    prompts.emplace_back(Object{{"arguments", Value(std::move(arguments))},
                                {"description", Value(prompt.description)},
                                {"name", Value(prompt.name)},
                                {"title", Value(prompt.title)}});
  }
  return Value(Object{{"prompts", Value(std::move(prompts))}});
}

std::expected<Value, std::string> get(std::string_view name, const Value& arguments) {
  const McpPrompt* prompt = nullptr;
  for (const McpPrompt& p : kPrompts)
    if (p.name == name) prompt = &p;
  if (!prompt) {
    std::string names;
    for (const McpPrompt& p : kPrompts) names += (names.empty() ? "" : ", ") + std::string(p.name);
    return std::unexpected("unknown prompt `" + base::quote_input(name) + "` (have: " + names + ")");
  }
  if (!arguments.is_null() && !arguments.is_object()) {
    return std::unexpected(std::string("`arguments` must be an object of strings"));
  }
  std::string text = replace_all(prompt->template_text, "{verify}", kVerify);
  for (const McpPromptArgument& argument : prompt->arguments) {
    auto value = value_of(*prompt, argument, arguments);
    if (!value) return std::unexpected(std::move(value.error()));
    text = replace_all(text, "{" + std::string(argument.name) + "}", *value);
  }
  Value message(Object{{"content", Value(Object{{"text", Value(std::move(text))}, {"type", Value("text")}})},
                       {"role", Value("user")}});
  return Value(Object{{"description", Value(prompt->description)}, {"messages", Value(json::Array{std::move(message)})}});
}

}  // namespace sketvane::mcp::prompts
