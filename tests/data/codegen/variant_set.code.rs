use leptos::prelude::*;

#[derive(Clone, Copy, Debug, Default, PartialEq, Eq)]
pub enum ChipState {
    #[default]
    Default,
    Hover,
    Disabled,
}

impl ChipState {
    /// The variant's name, as its `data-*` attribute.
    pub fn as_str(self) -> &'static str {
        match self {
            Self::Default => "Default",
            Self::Hover => "Hover",
            Self::Disabled => "Disabled",
        }
    }
}

#[component]
pub fn Chip(
    #[prop(optional)] state: ChipState,
) -> impl IntoView {
    view! {
        <div class="chip" data-state={state.as_str()}>
            <p class="label">"Chip"</p>
        </div>
    }
}

/* chip.css */
.chip {
  position: relative;
  width: 100px;
  height: 32px;
  display: flex;
  flex-direction: row;
  gap: 4px;
  padding: 8px 8px 8px 8px;
  justify-content: flex-start;
  align-items: flex-start;
  background: #0033FF;
}
.label {
  width: 80px;
  height: 20px;
  color: #000000;
  font-family: "Inter";
  font-size: 16px;
  font-weight: 700;
}
.chip[data-state="Hover"] {
  background: #004DFF;
}
.chip[data-state="Hover"] .label {
  color: #FFFFFF;
}
.chip[data-state="Disabled"] {
  opacity: 0.5;
}
