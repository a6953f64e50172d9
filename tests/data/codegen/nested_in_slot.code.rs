<Card body_value={|| view! {
    <div class="badge">
        <Badge text="Hot" />
    </div>
}} />

use leptos::prelude::*;

#[component]
pub fn Card(
    #[prop(optional, into)] body_value: Option<ViewFn>,
) -> impl IntoView {
    view! {
        <div class="card">
            <div class="body">
                {match &body_value { Some(c) => c.run(), None => view! {
                    <p class="placeholder">"Nothing yet"</p>
                }.into_any() }}
            </div>
        </div>
    }
}

/* card.css */
.card {
  position: relative;
  width: 200px;
  height: 120px;
  display: flex;
  flex-direction: column;
  gap: 8px;
  padding: 12px 12px 12px 12px;
  justify-content: flex-start;
  align-items: flex-start;
}
.body {
  width: 176px;
  height: 60px;
  position: relative;
}
.placeholder {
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
