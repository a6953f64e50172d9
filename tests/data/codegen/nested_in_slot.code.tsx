<Card bodyValue={(
  <>
    <div className="badge">
      <Badge text="Hot" />
    </div>
  </>
)} />

import "./card.css";

export interface CardProps {
  bodyValue?: React.ReactNode;
}

export function Card({
  bodyValue,
}: CardProps) {
  return (
    <div className="card">
      <div className="body">
        {bodyValue ?? (
          <>
            <p className="placeholder">Nothing yet</p>
          </>
        )}
      </div>
    </div>
  );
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
