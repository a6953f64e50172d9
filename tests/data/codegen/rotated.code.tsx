import "./board.css";

export function Board() {
  return (
    <div className="board">
      <div className="tilted"></div>
    </div>
  );
}

/* board.css */
.board {
  position: relative;
  width: 200px;
  height: 200px;
}
.tilted {
  position: absolute;
  left: 50px;
  top: 40px;
  transform: rotate(30deg);
  transform-origin: 0 0;
  width: 60px;
  height: 30px;
  opacity: 0.8;
  transform: rotate(30deg);
  transform-origin: top left;
  background: #FF8000;
}
