use leptos::prelude::*;

#[component]
pub fn Card() -> impl IntoView {
    view! {
        <div class="card">
            <p class="title">"Hi"</p>
            <div class="bar"></div>
        </div>
    }
}

/* card.css */
.card {
  position: relative;
  width: 200px;
  height: 100px;
  display: flex;
  flex-direction: column;
  gap: 8px;
  padding: 16px 16px 16px 16px;
  justify-content: flex-start;
  align-items: flex-start;
  border-radius: 12px;
  background: #FFFFFF;
}
.title {
  width: 80px;
  height: 20px;
  color: #000000;
  font-family: "Inter";
  font-size: 16px;
  font-weight: 700;
}
.bar {
  align-self: stretch;
  width: 168px;
  height: 4px;
  background: #3366CC;
}
