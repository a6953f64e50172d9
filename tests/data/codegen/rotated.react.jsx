<div className="board">
  <div className="tilted"></div>
</div>
