<Button size=ButtonSize::Large content={|| view! {
    <p class="extra">"Sale"</p>
    <div class="dot"></div>
}} disabled={true} icon={|| view! { <Star /> }} label={"Buy \"now\" \\ {x}"} />

use leptos::prelude::*;

#[derive(Clone, Copy, Debug, Default, PartialEq, Eq)]
pub enum ButtonSize {
    #[default]
    Small,
    Large,
}

impl ButtonSize {
    /// The variant's name, as its `data-*` attribute.
    pub fn as_str(self) -> &'static str {
        match self {
            Self::Small => "Small",
            Self::Large => "Large",
        }
    }
}

#[component]
pub fn Button(
    #[prop(optional)] size: ButtonSize,
    #[prop(optional, into)] content: Option<ViewFn>,
    #[prop(default = false)] disabled: bool,
    #[prop(into, default = (|| view! { <Icon /> }).into())] icon: ViewFn,
    #[prop(into, default = "Click".to_string())] label: String,
) -> impl IntoView {
    view! {
        <div class="button" data-size={size.as_str()}>
            <p class="label">{label.clone()}</p>
            <div class="content">{content.as_ref().map(|c| c.run())}</div>
        </div>
    }
}

/* button.css */
.button {
  position: relative;
  width: 120px;
  height: 40px;
  display: flex;
  flex-direction: row;
  gap: 8px;
  padding: 8px 8px 8px 8px;
  justify-content: flex-start;
  align-items: flex-start;
  background: #0066FF;
}
.label {
  width: 80px;
  height: 20px;
  color: #000000;
  font-family: "Inter";
  font-size: 16px;
  font-weight: 700;
}
.content {
  width: 40px;
  height: 24px;
}
