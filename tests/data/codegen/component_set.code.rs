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

#[derive(Clone, Copy, Debug, Default, PartialEq, Eq)]
pub enum ButtonState {
    #[default]
    Default,
    Hover,
}

impl ButtonState {
    /// The variant's name, as its `data-*` attribute.
    pub fn as_str(self) -> &'static str {
        match self {
            Self::Default => "Default",
            Self::Hover => "Hover",
        }
    }
}

#[component]
pub fn Button(
    #[prop(optional)] size: ButtonSize,
    #[prop(optional)] state: ButtonState,
) -> impl IntoView {
    view! {
        <div class="button" data-size={size.as_str()} data-state={state.as_str()}>
            <p class="label">"Buy"</p>
        </div>
    }
}

/* button.css */
.button {
  position: relative;
  width: 80px;
  height: 32px;
  display: flex;
  flex-direction: row;
  gap: 4px;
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
.button[data-size="Large"][data-state="Hover"] {
  width: 120px;
  height: 48px;
  background: #004DE5;
}
