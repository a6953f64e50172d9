use leptos::prelude::*;

#[derive(Clone, Copy, Debug, Default, PartialEq, Eq)]
pub enum SelfComponentSelf2 {
    SelfValue,
    Type,
    #[default]
    Fn,
}

impl SelfComponentSelf2 {
    /// The variant's name, as its `data-*` attribute.
    pub fn as_str(self) -> &'static str {
        match self {
            Self::SelfValue => "Self",
            Self::Type => "type",
            Self::Fn => "fn",
        }
    }
}

#[component]
pub fn SelfComponent(
    #[prop(optional)] self_value: SelfComponentSelf2,
    #[prop(into, default = "c".to_string())] fn_: String,
    #[prop(default = true)] isdisabled: bool,
    #[prop(default = false)] is_disabled: bool,
    #[prop(into, default = "b".to_string())] match_: String,
    #[prop(into, default = "a".to_string())] type_: String,
) -> impl IntoView {
    view! {
        <div class="self" data-self={self_value.as_str()}>
            <p class="type">{type_.clone()}</p>
            <p class="match">{match_.clone()}</p>
        </div>
    }
}

/* self.css */
.self {
  position: relative;
  width: 120px;
  height: 60px;
}
.type {
  position: absolute;
  left: 0px;
  top: 0px;
  width: 80px;
  height: 20px;
  color: #000000;
  font-family: "Inter";
  font-size: 16px;
  font-weight: 700;
}
.match {
  position: absolute;
  left: 0px;
  top: 20px;
  width: 80px;
  height: 20px;
  color: #000000;
  font-family: "Inter";
  font-size: 16px;
  font-weight: 700;
}
