use leptos::prelude::*;

#[component]
pub fn Headline() -> impl IntoView {
    view! {
        <p class="headline">"Hello"<br/>"big world"</p>
    }
}

/* headline.css */
.headline {
  position: relative;
  width: 80px;
  height: 20px;
  color: #000000;
  font-family: "Inter";
  font-size: 16px;
  font-weight: 700;
  font-style: italic;
  line-height: 24px;
  letter-spacing: -0.02em;
  text-align: center;
  text-decoration: underline;
  text-decoration-skip-ink: none;
}
